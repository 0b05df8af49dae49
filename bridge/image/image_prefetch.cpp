// Decoding ahead. A program names the image files it is about to load, with the parameters it will
// load them with; background threads read, decode and fit them (size, mip chain, colour key) while
// the program does other work, and CreateTextureFromFileEx then takes the fitted levels instead of
// doing that work itself. What was prepared is used once, and only by a load with the same
// parameters while the file is still the one that was read (same device, inode, size and
// modification time). A file that failed, changed, or was not reached yet is loaded as if nothing
// had been named, so the results never depend on what was prefetched: only the time does.
#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "bridge/image/image_loader.h"

namespace quillon::image {

namespace {

struct Job {
  enum class State { Queued, Decoding, Done } state = State::Queued;
  std::string path;
  LoadParams params;
  HRESULT_ result = D3D_OK;
  FileStamp stamp;
  FittedLevels levels;
  D3DXIMAGE_INFO info{};
  bool shapeKnown = false;  // from the header, before the texels are decoded
  TextureShape shape;
  std::size_t bytes = 0;   // texel bytes held by levels
  bool abandoned = false;  // taken with other parameters while it was being prepared
};

bool SameParams(const LoadParams& a, const LoadParams& b) {
  return a.width == b.width && a.height == b.height && a.mipLevels == b.mipLevels && a.format == b.format &&
         a.filter == b.filter && a.mipFilter == b.mipFilter && a.colorKey == b.colorKey;
}

std::size_t TexelBytes(const FittedLevels& levels) {
  std::size_t n = 0;
  for (const Picture& p : levels.levels) n += p.texels.size();
  return n;
}

class Prefetcher {
 public:
  ~Prefetcher() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  HRESULT_ Queue(std::string path, const LoadParams& params) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::any_of(jobs_.begin(), jobs_.end(), [&](const auto& j) { return j->path == path; }))
      return D3D_OK;
    if (jobs_.size() >= MaxPrefetchedFiles) return E_OUTOFMEMORY_;
    auto job = std::make_shared<Job>();
    job->path = std::move(path);
    job->params = params;
    jobs_.push_back(std::move(job));
    StartThreads();
    queued_.notify_one();
    return D3D_OK;
  }

  // The fitted levels of path when it was named with these parameters, has been prepared without
  // error and the file is unchanged. A file named with other parameters is forgotten.
  bool Take(const std::string& path, const LoadParams& params, FittedLevels& levels, D3DXIMAGE_INFO& info,
            const std::function<void(const TextureShape&)>& whileWaiting) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const auto& j) { return j->path == path; });
    if (it == jobs_.end()) return false;
    const std::shared_ptr<Job> job = *it;
    jobs_.erase(it);
    // Not begun: the caller decodes it now rather than wait behind other files. Prepared for other
    // parameters: of no use to this load.
    if (job->state == Job::State::Queued || !SameParams(job->params, params)) {
      if (job->state == Job::State::Done) {
        heldBytes_ -= job->bytes;
      } else {
        job->abandoned = true;  // its worker lets the pixels go when it is done
      }
      return false;
    }
    if (whileWaiting && job->state != Job::State::Done) {
      finished_.wait(lock, [&] { return job->state == Job::State::Done || job->shapeKnown; });
      if (job->state != Job::State::Done) {
        const TextureShape shape = job->shape;
        lock.unlock();
        whileWaiting(shape);
        lock.lock();
      }
    }
    finished_.wait(lock, [&] { return job->state == Job::State::Done; });
    heldBytes_ -= job->bytes;
    lock.unlock();
    if (job->result < 0 || job->levels.levels.empty()) return false;
    FileStamp now;
    if (!ReadFileStamp(job->path, now) || !(now == job->stamp)) return false;
    levels = std::move(job->levels);
    info = job->info;
    return true;
  }

 private:
  void StartThreads() {
    if (!threads_.empty()) return;
    // One core stays with the caller, which goes on with its own start-up meanwhile. The cores are
    // those this process may run on, which a container or taskset can make fewer than the machine's.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                          ? CPU_COUNT(&allowed)
                          : static_cast<int>(std::thread::hardware_concurrency());
    const unsigned n = static_cast<unsigned>(std::clamp(cores - 1, 1, 4));
    for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { Work(); });
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      queued_.wait(lock, [&] {
        return stopping_ || std::any_of(jobs_.begin(), jobs_.end(),
                                        [](const auto& j) { return j->state == Job::State::Queued; });
      });
      if (stopping_) return;
      const std::shared_ptr<Job> job = *std::find_if(
          jobs_.begin(), jobs_.end(), [](const auto& j) { return j->state == Job::State::Queued; });
      job->state = Job::State::Decoding;
      lock.unlock();
      Decode(*job, lock);
      lock.lock();
      job->bytes = TexelBytes(job->levels);
      // Pixels nobody has asked for yet are not held without bound: past the limit they are
      // dropped, and the loader decodes that file itself.
      if (job->abandoned || heldBytes_ + job->bytes > MaxPrefetchedBytes) {
        job->levels = {};
        job->bytes = 0;
      }
      heldBytes_ += job->bytes;
      job->state = Job::State::Done;
      finished_.notify_all();
    }
  }

  // Runs with the lock released; takes it only to publish the shape.
  void Decode(Job& job, std::unique_lock<std::mutex>& lock) {
    try {
      std::vector<std::uint8_t> bytes;
      job.result = ReadWholeFile(job.path, bytes, &job.stamp);
      FileInfo header;
      TextureShape shape;
      if (job.result >= 0 && ReadImageInfo(bytes, header) >= 0 &&
          ShapeTexture(header.image.Width, header.image.Height, std::max(1u, header.image.MipLevels), header,
                       job.params, shape) >= 0) {
        lock.lock();
        job.shape = shape;
        job.shapeKnown = true;
        lock.unlock();
        finished_.notify_all();
      }
      DecodedImage image;
      if (job.result >= 0) job.result = DecodeImage(bytes, image);
      bytes = {};
      if (job.result >= 0) job.result = FitTextureLevels(image, job.params, job.levels);
      job.info = image.info.image;
    } catch (...) {
      job.result = E_OUTOFMEMORY_;
      job.levels = {};
    }
  }

  std::mutex mutex_;
  std::condition_variable queued_, finished_;
  std::list<std::shared_ptr<Job>> jobs_;  // named and not yet taken, in the order named
  std::vector<std::thread> threads_;
  std::size_t heldBytes_ = 0;
  bool stopping_ = false;
};

Prefetcher& Instance() {
  static Prefetcher prefetcher;
  return prefetcher;
}

}  // namespace

HRESULT_ PrefetchTexture(const std::string& path, const LoadParams& params) {
  if (path.empty()) return D3DERR_INVALIDCALL;
  return Instance().Queue(path, params);
}

bool TakePrefetchedTexture(const std::string& path, const LoadParams& params, FittedLevels& levels,
                           D3DXIMAGE_INFO& info,
                           const std::function<void(const TextureShape&)>& whileWaiting) {
  return Instance().Take(path, params, levels, info, whileWaiting);
}

}  // namespace quillon::image

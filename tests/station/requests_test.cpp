// Hostile requests against a real station: each is refused with its 4xx and leaves the store as it
// was (no state, flight or command added), and the answer says why in a JSON "error".
#include "station/requests.h"

#include <functional>
#include <string>
#include <vector>

#include "station_fixture.h"

namespace station_test {
namespace {

using nlohmann::json;

class HostileRequests : public StationFixture {
 protected:
  void SetUp() override {
    StationFixture::SetUp();
    a_ = Join("ليلى");
    b_ = Join("يوسف");
    teacher_ = SignIn();
    ASSERT_EQ(SendState(a_, State(5)), 200);
    auto c = Client();
    const auto res =
        c.Post("/api/flights", a_.Auth(),
               FlightParts(FlightMeta("0123456789abcdef0123456789abcdef"), Recording(), Picture()));
    ASSERT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
  }
  Pupil a_, b_;
  Teacher teacher_;
};

struct Hostile {
  const char* what;
  int status;
  std::function<httplib::Result(httplib::Client&, const HostileRequests::Pupil& a,
                                const HostileRequests::Pupil& b, const HostileRequests::Teacher& t)>
      send;
};

using P = HostileRequests::Pupil;
using T = HostileRequests::Teacher;
constexpr char Uid[] = "0123456789abcdef0123456789abcdef";
constexpr char NewUid[] = "fedcba9876543210fedcba9876543210";

httplib::Headers With(httplib::Headers h, const std::string& name, const std::string& value) {
  h.emplace(name, value);
  return h;
}

const std::vector<Hostile>& Cases() {
  static const std::vector<Hostile> cases = {
      {"a state larger than a state can be", 400,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         json s = HostileRequests::State(6);
         s["lesson_title"] = std::string(station::MaxJsonBody, 'x');
         return c.Post("/api/state", a.Auth(), s.dump(), "application/json");
       }},
      {"an upload beyond the station's limit", 413,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         return c.Post("/api/flights", a.Auth(),
                       FlightParts(FlightMeta(NewUid), Recording(station::MaxUploadBody), Picture()));
       }},
      {"a recording larger than a recording can be", 400,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         return c.Post("/api/flights", a.Auth(),
                       FlightParts(FlightMeta(NewUid), Recording(station::MaxRecordingBytes), Picture()));
       }},
      {"a state with no token", 401,
       [](httplib::Client& c, const P&, const P&, const T&) {
         return c.Post("/api/state", HostileRequests::State(6).dump(), "application/json");
       }},
      {"a state with a token of no learner", 401,
       [](httplib::Client& c, const P&, const P&, const T&) {
         return c.Post("/api/state", {{"Authorization", "Bearer " + std::string(43, 'Q')}},
                       HostileRequests::State(6).dump(), "application/json");
       }},
      {"a token with characters no token has", 401,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         return c.Post("/api/state", {{"Authorization", "Bearer " + a.token + "' OR '1'='1"}},
                       HostileRequests::State(6).dump(), "application/json");
       }},
      {"a learner's token on the class list", 403,
       [](httplib::Client& c, const P& a, const P&, const T&) { return c.Get("/api/class", a.Auth()); }},
      {"a learner reading another learner's flights", 403,
       [](httplib::Client& c, const P& a, const P& b, const T&) {
         return c.Get(("/api/learners/" + std::to_string(a.id) + "/flights").c_str(), b.Auth());
       }},
      {"a learner downloading another learner's recording", 403,
       [](httplib::Client& c, const P&, const P& b, const T&) {
         return c.Get("/api/flights/1/recording.kfr", b.Auth());
       }},
      {"a learner sending a message", 403,
       [](httplib::Client& c, const P& a, const P& b, const T&) {
         return c.Post(("/api/learners/" + std::to_string(a.id) + "/message").c_str(), b.Auth(),
                       json{{"text", "توقف"}}.dump(), "application/json");
       }},
      {"a learner pausing another, with the teacher's cookie copied beside its token", 403,
       [](httplib::Client& c, const P& a, const P& b, const T& t) {
         return c.Post(("/api/learners/" + std::to_string(a.id) + "/pause").c_str(),
                       With(With(b.Auth(), "Cookie", t.cookie), "X-CSRF-Token", t.csrf),
                       json{{"paused", true}}.dump(), "application/json");
       }},
      {"the teacher's page with no session", 401,
       [](httplib::Client& c, const P&, const P&, const T&) { return c.Get("/app.js"); }},
      {"the class list with a made-up session", 401,
       [](httplib::Client& c, const P&, const P&, const T&) {
         return c.Get("/api/class", {{"Cookie", "korvel_session=" + std::string(43, 'A')}});
       }},
      {"a message without the CSRF token", 403,
       [](httplib::Client& c, const P& a, const P&, const T& t) {
         return c.Post(("/api/learners/" + std::to_string(a.id) + "/message").c_str(), t.Reading(),
                       json{{"text", "أحسنت"}}.dump(), "application/json");
       }},
      {"a message with another session's CSRF token", 403,
       [](httplib::Client& c, const P& a, const P&, const T& t) {
         return c.Post(("/api/learners/" + std::to_string(a.id) + "/message").c_str(),
                       With(t.Reading(), "X-CSRF-Token", std::string(t.csrf.size(), 'x')),
                       json{{"text", "أحسنت"}}.dump(), "application/json");
       }},
      {"a message sent as a form (cross-site)", 415,
       [](httplib::Client& c, const P& a, const P&, const T& t) {
         return c.Post(("/api/learners/" + std::to_string(a.id) + "/message").c_str(), t.Changing(),
                       "text=hi", "application/x-www-form-urlencoded");
       }},
      {"a message to no learner", 404,
       [](httplib::Client& c, const P&, const P&, const T& t) {
         return c.Post("/api/learners/999999/message", t.Changing(), json{{"text", "أحسنت"}}.dump(),
                       "application/json");
       }},
      {"a message with a right-to-left override", 400,
       [](httplib::Client& c, const P& a, const P&, const T& t) {
         return c.Post(("/api/learners/" + std::to_string(a.id) + "/message").c_str(), t.Changing(),
                       json{{"text",
                             "\xe2\x80\xae"
                             "abc"}}
                           .dump(),
                       "application/json");
       }},
      {"a message longer than a message can be", 400,
       [](httplib::Client& c, const P& a, const P&, const T& t) {
         std::string text;
         for (int i = 0; i < 201; ++i) text += "\xd8\xb3";
         return c.Post(("/api/learners/" + std::to_string(a.id) + "/message").c_str(), t.Changing(),
                       json{{"text", text}}.dump(), "application/json");
       }},
      {"malformed JSON", 400,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         return c.Post("/api/state", a.Auth(), R"({"seq": 6, "x": )", "application/json");
       }},
      {"a state whose numbers are not numbers", 400,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         json s = HostileRequests::State(6);
         s["x"] = "380; DROP TABLE states";
         return c.Post("/api/state", a.Auth(), s.dump(), "application/json");
       }},
      {"a state far outside the world", 400,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         return c.Post("/api/state", a.Auth(), HostileRequests::State(6, 1e300).dump(), "application/json");
       }},
      {"a replayed state", 409,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         return c.Post("/api/state", a.Auth(), HostileRequests::State(5).dump(), "application/json");
       }},
      {"a replayed flight", 409,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         return c.Post("/api/flights", a.Auth(), FlightParts(FlightMeta(Uid), Recording(), Picture()));
       }},
      {"a flight id with path tricks", 400,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         return c.Post("/api/flights", a.Auth(),
                       FlightParts(FlightMeta("../../../../etc/passwd0000"), Recording(), Picture()));
       }},
      {"a recording with a bad checksum", 400,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         std::string r = Recording();
         r[30] ^= 1;
         return c.Post("/api/flights", a.Auth(), FlightParts(FlightMeta(NewUid), r, Picture()));
       }},
      {"a recording cut short", 400,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         return c.Post("/api/flights", a.Auth(),
                       FlightParts(FlightMeta(NewUid), Recording().substr(0, 100), Picture()));
       }},
      {"a picture that is no PNG", 400,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         return c.Post("/api/flights", a.Auth(),
                       FlightParts(FlightMeta(NewUid), Recording(), "<svg onload=alert(1)>"));
       }},
      {"a flight with a part of its own", 400,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         auto parts = FlightParts(FlightMeta(NewUid), Recording(), Picture());
         parts.push_back({"../../station.sqlite", "x", "../../station.sqlite", "text/plain"});
         return c.Post("/api/flights", a.Auth(), parts);
       }},
      {"a flight with two recordings", 400,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         auto parts = FlightParts(FlightMeta(NewUid), Recording(), Picture());
         parts.push_back({"recording", Recording(300), "b.kfr", "application/octet-stream"});
         return c.Post("/api/flights", a.Auth(), parts);
       }},
      {"a flight whose track holds something else", 400,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         json meta = FlightMeta(NewUid);
         meta["track"] = {{1, 2}, {"<script>", 3}};
         return c.Post("/api/flights", a.Auth(), FlightParts(meta, Recording(), Picture()));
       }},
      {"a flight sent as JSON", 415,
       [](httplib::Client& c, const P& a, const P&, const T&) {
         return c.Post("/api/flights", a.Auth(), FlightMeta(NewUid).dump(), "application/json");
       }},
      {"a path out of the page's folder", 404,
       [](httplib::Client& c, const P&, const P&, const T& t) {
         return c.Get("/../station.sqlite", t.Reading());
       }},
      {"an encoded path out of the page's folder", 404,
       [](httplib::Client& c, const P&, const P&, const T& t) {
         return c.Get("/%2e%2e/%2e%2e/etc/passwd", t.Reading());
       }},
      {"a flight number beyond any", 404,
       [](httplib::Client& c, const P&, const P&, const T& t) {
         return c.Get("/api/flights/99999999999999999999/recording.kfr", t.Reading());
       }},
      {"joining with the wrong class code", 403,
       [](httplib::Client& c, const P&, const P&, const T&) {
         return c.Post("/api/join", json{{"class_code", "FALCON-28"}, {"name", "غريب"}}.dump(),
                       "application/json");
       }},
      {"joining under a name taken", 409,
       [](httplib::Client& c, const P&, const P&, const T&) {
         return c.Post("/api/join", json{{"class_code", ClassCode}, {"name", "ليلى"}}.dump(),
                       "application/json");
       }},
      {"signing in with the wrong password", 403,
       [](httplib::Client& c, const P&, const P&, const T&) {
         return c.Post("/api/login", json{{"password", "guess"}}.dump(), "application/json");
       }},
      {"signing in from another site", 403,
       [](httplib::Client& c, const P&, const P&, const T&) {
         return c.Post("/api/login", {{"Origin", "http://evil.example"}}, json{{"password", Password}}.dump(),
                       "application/json");
       }},
  };
  return cases;
}

TEST_F(HostileRequests, EachIsRefusedAndNothingIsStored) {
  const auto states = storage_->StateCount();
  const auto flights = storage_->FlightCount();
  const auto learners = storage_->Learners().size();
  for (const Hostile& h : Cases()) {
    SCOPED_TRACE(h.what);
    auto c = Client();
    const auto res = h.send(c, a_, b_, teacher_);
    ASSERT_TRUE(res) << "no answer";
    EXPECT_EQ(res->status, h.status) << res->body;
    const auto body = json::parse(res->body, nullptr, false);
    EXPECT_TRUE(body.is_object() && body.contains("error") && !body["error"].get<std::string>().empty())
        << res->body;
    EXPECT_EQ(storage_->StateCount(), states);
    EXPECT_EQ(storage_->FlightCount(), flights);
    EXPECT_EQ(storage_->Learners().size(), learners);
  }
  EXPECT_TRUE(storage_->TakeCommands(a_.id).empty());
  EXPECT_TRUE(storage_->TakeCommands(b_.id).empty());
}

// The same requests done right go through, so the refusals above are the station's checks at work.
TEST_F(HostileRequests, TheSameRequestsDoneRightAreTaken) {
  auto c = Client();
  EXPECT_EQ(SendState(a_, State(6)), 200);
  auto res = c.Post(("/api/learners/" + std::to_string(a_.id) + "/message").c_str(), teacher_.Changing(),
                    json{{"text", "أحسنت، تابع الصعود"}}.dump(), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  res = c.Post("/api/state", a_.Auth(), State(7).dump(), "application/json");
  ASSERT_TRUE(res);
  const auto commands = json::parse(res->body)["commands"];
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0]["kind"], "message");
  EXPECT_EQ(commands[0]["text"], "أحسنت، تابع الصعود");
  // Taken once: the next state brings nothing.
  res = c.Post("/api/state", a_.Auth(), State(8).dump(), "application/json");
  ASSERT_TRUE(res);
  EXPECT_TRUE(json::parse(res->body)["commands"].empty());

  res = c.Get(("/api/learners/" + std::to_string(a_.id) + "/flights").c_str(), teacher_.Reading());
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const auto flights = json::parse(res->body)["flights"];
  ASSERT_EQ(flights.size(), 1u);
  EXPECT_EQ(flights[0]["score"], 83);
  EXPECT_EQ(flights[0]["track"], json::parse("[[380.0, 1000.0], [382.5, 1010.3]]"));
  res = c.Get(("/api/flights/" + std::to_string(flights[0]["id"].get<int>()) + "/recording.kfr").c_str(),
              teacher_.Reading());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, Recording());
  // Stored under a name the station made, never the one the learner's part carried.
  EXPECT_EQ(res->get_header_value("Content-Disposition"),
            "attachment; filename=\"flight-" + std::to_string(flights[0]["id"].get<int>()) + ".kfr\"");
  res = c.Get("/app.js", teacher_.Reading());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST_F(StationFixture, TheSessionCookieIsHttpOnlyAndSameSite) {
  auto c = Client();
  const auto res = c.Post("/api/login", json{{"password", Password}}.dump(), "application/json");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const std::string cookie = res->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("; SameSite=Strict"), std::string::npos) << cookie;
  EXPECT_NE(res->get_header_value("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
}

// With a certificate the station speaks HTTPS only, and its cookie is Secure.
TEST(StationTls, ACertificateServesHttpsAndMarksTheCookieSecure) {
  TempFolder folder;
  const auto cert = folder.Path() / "cert.pem", key = folder.Path() / "key.pem";
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout '" +
                           key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "the openssl command is not installed";
  auto storage = station::OpenSqlite((folder.Path() / "station.sqlite").string());
  storage->SetSetting("teacher_password", PasswordHash());
  station::ServerOptions options;
  options.port = 0;
  options.threads = 4;
  options.certificate = cert.string();
  options.key = key.string();
  station::Station server(*storage, options);
  std::string why;
  ASSERT_TRUE(server.Bind(&why)) << why;
  std::thread serving([&] { server.Run(); });
  httplib::SSLClient tls("127.0.0.1", server.Port());
  tls.enable_server_certificate_verification(false);
  const auto res = tls.Post("/api/login", nlohmann::json{{"password", Password}}.dump(), "application/json");
  httplib::Client plain("127.0.0.1", server.Port());
  plain.set_read_timeout(2);
  const auto clear = plain.Get("/api/session");
  server.Stop();
  serving.join();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->get_header_value("Set-Cookie").find("; Secure"), std::string::npos);
  EXPECT_TRUE(!clear || clear->status >= 400) << "answered in the clear";
}

// The body parsers alone, on what a learner's program could send wrongly.
struct TextCase {
  const char* text;
  bool taken;
};
TEST(CleanText, TakesWrittenTextAndRefusesWhatIsNot) {
  const TextCase cases[] = {
      {"أحسنت", true},
      {"  مرحبا  ", true},
      {"", false},
      {"   ", false},
      {"a\nb", false},
      {"a\x7f", false},
      {"\xc0\xaf", false},
      {"\xed\xa0\x80", false},
      {"\xe2\x81\xa6x", false},
      {"\xf4\x90\x80\x80", false},
      {"\xd8", false},
      {"Hello, world", true},
  };
  for (const TextCase& c : cases) EXPECT_EQ(station::CleanText(c.text, 40).has_value(), c.taken) << c.text;
  EXPECT_EQ(*station::CleanText("  مرحبا  ", 40), "مرحبا");
  EXPECT_FALSE(station::CleanText("ابجد", 3));
  EXPECT_TRUE(station::CleanText("ابج", 3));
}

}  // namespace
}  // namespace station_test

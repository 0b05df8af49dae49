// Korvel in a class: when the settings name an instructor station (station, learner, class_code, or
// --station URL), the program joins the class once (the token is kept in the player's data folder),
// sends its live state four times a second and, when a flight ends with a debrief, the flight's
// recording, debrief picture, figures and score. The sending runs on threads of its own; the main
// loop only hands over a snapshot per frame. What must be kept (the flights) waits in a bounded queue
// on disk until the station has taken it, so a station that is down loses nothing, and each flight
// carries an id of its own so that the station keeps it once. The teacher's messages are shown at
// the top of the screen and a pause from the page pauses the flight. Without a station nothing of
// this runs. See docs/station.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace stationlink {

struct Config {
  std::string url;  // http://host:port or https://host:port; empty: no station
  std::string learner;
  std::string classCode;
};

struct Endpoint {
  bool tls = false;
  std::string host;
  int port = 0;
};
// "http://127.0.0.1:8470" (a path of "/" at most); none with why filled otherwise.
std::optional<Endpoint> ParseStationUrl(std::string_view url, std::string* why);

// Starts the sending threads; a config without a station, learner or class code starts nothing
// (and, when some of them are given, says on standard error what is missing).
void Start(const Config& config);
// Writes what waits to be written to the queue, ends the threads.
void Stop();
bool Running();

// Once per frame on the main thread: hands the frame's state to the sender, picks up a flight that
// has ended with a debrief, carries out the teacher's commands and draws the teacher's message.
void FrameTurn();

// The flights waiting in the queue on disk, for tests.
std::size_t QueuedFlights();
// Hands a flight to the sender as the end of a flight does (tests, without a program around it);
// picturePath names the debrief picture's file, or is empty.
void QueueFlightForTests(const std::string& meta, const std::string& recording,
                         const std::string& picturePath);
// Where the queue and the token are kept for this station and learner.
std::filesystem::path LinkFolder(const Config& config);

// The queue's file of one flight: the description (JSON), the recording and the picture.
struct QueuedFlight {
  std::string meta, recording, picture;
};
std::string EncodeQueuedFlight(const QueuedFlight& flight);
bool DecodeQueuedFlight(std::string_view bytes, QueuedFlight* out);

}  // namespace stationlink

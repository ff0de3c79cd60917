#include "libs/Wayfinder/Wayfinder.h"
#include "support/RawServer.h"

#include <gmock/gmock.h>

#include <condition_variable>
#include <mutex>

using PropertyList::Dictionary;

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<std::string> g_messages;
std::vector<std::pair<std::string, std::uint32_t>> g_locations;

class WayfinderTest : public testing::Test {
 protected:
  WayfinderTest() {
    WFSetCustomLogFunc([](const char* message) {
      const std::lock_guard lock(g_mutex);
      g_messages.emplace_back(message);
    });
    WFSetLocationFunc([](const char* storeURL, std::uint32_t location) {
      const std::lock_guard lock(g_mutex);
      g_locations.emplace_back(storeURL, location);
      g_changed.notify_all();
    });
  }
  ~WayfinderTest() override {
    WFSetCustomLogFunc(nullptr);
    WFSetLocationFunc(nullptr);
    wayfinder_.setAllServiceRecordsToList(std::nullopt);
    g_messages.clear();
    g_locations.clear();
  }

  Wayfinder& wayfinder_ = Wayfinder::sharedInstance();
};

TEST_F(WayfinderTest, TheSharedInstanceDecidesAndTellsOfIt) {
  const TestSupport::RawServer server({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"});
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/Main";
  const auto store = std::make_shared<const Dictionary>(Dictionary{{"StoreURL", url}});
  wayfinder_.setAllServiceRecordsToList(PropertyList::SharedDictionaries{store});
  std::unique_lock lock(g_mutex);
  ASSERT_TRUE(g_changed.wait_for(lock, std::chrono::seconds(20), [] { return !g_locations.empty(); }));
  EXPECT_THAT(g_locations, testing::ElementsAre(testing::Pair(url, Wayfinder::kLAN)));
  EXPECT_THAT(g_messages,
              testing::IsSupersetOf({std::string("store list replaced, stores: 1"),
                                     "store " + url + ": LAN, 1 of 1 internal beacons answered"}));
  EXPECT_EQ(wayfinder_.locationRelativeToStoreURL(url), Wayfinder::kLAN);
  const Wayfinding::LocationDecision explanation = wayfinder_.explainLocationRelativeToStoreURL(url);
  EXPECT_EQ(explanation.location, Wayfinder::kLAN);
  EXPECT_EQ(explanation.reason.English(), "LAN, 1 of 1 internal beacons answered");
}

TEST_F(WayfinderTest, AReasonIsOneLineAndTellsNothingOfUsers) {
  const TestSupport::RawServer server(
      {"HTTP/1.1 302 Found\r\nLocation: https://user:secret@portal.example/"
       "?session=1\r\nContent-Length: 0\r\n\r\n"});
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/Portal";
  const auto store = std::make_shared<const Dictionary>(Dictionary{{"StoreURL", url}});
  wayfinder_.setAllServiceRecordsToList(PropertyList::SharedDictionaries{store});
  std::unique_lock lock(g_mutex);
  ASSERT_TRUE(g_changed.wait_for(lock, std::chrono::seconds(20),
                                 [&] { return !g_locations.empty() && g_locations.back().first == url; }));
  const std::string reason = wayfinder_.explainLocationRelativeToStoreURL(url).reason.English();
  EXPECT_THAT(reason, testing::HasSubstr("portal.example"));
  EXPECT_THAT(reason, testing::Not(testing::HasSubstr("secret")));
  EXPECT_THAT(reason, testing::Not(testing::HasSubstr("session")));
}

TEST_F(WayfinderTest, NothingIsAnEmptyList) {
  wayfinder_.setAllServiceRecordsToList(std::nullopt);
  const std::lock_guard lock(g_mutex);
  EXPECT_THAT(g_messages, testing::Contains("store list replaced, stores: 0"));
}

TEST_F(WayfinderTest, AnUnknownStoreIsOutsideWhereTheNetworkIsReachable) {
  const bool reachable = (wayfinder_.networkReachabilityFlags() & Wayfinder::kReachable) != 0;
  EXPECT_EQ(wayfinder_.locationRelativeToStoreURL("https://unknown.example"),
            reachable ? Wayfinder::kOutside : Wayfinder::kNone);
  EXPECT_EQ(wayfinder_.explainLocationRelativeToStoreURL("https://unknown.example").reason.English(),
            reachable ? "outside, no store has this address"
                      : "none, no usable network, no store has this address");
}

}  // namespace

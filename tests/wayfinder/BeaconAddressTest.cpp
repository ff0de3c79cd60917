#include "libs/Address/SplitURL.h"
#include "libs/Text/TextHelpers.h"
#include "libs/Wayfinder/Probing/BeaconAddress.h"
#include "support/GeneratedAddresses.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using Wayfinding::ParseBeaconAddress;

namespace {

std::vector<std::string> URLs(const std::string& text) {
  const auto address = ParseBeaconAddress(text);
  std::vector<std::string> urls;
  if (!address) return urls;
  for (const auto& url : address->urls) urls.push_back(url.url);
  return urls;
}

TEST(BeaconAddress, AURLIsTriedAsItIs) {
  EXPECT_THAT(URLs("http://store.example:8080/a%20b?c=d"),
              testing::ElementsAre("http://store.example:8080/a%20b?c=d"));
}

TEST(BeaconAddress, OfASecureURLOnlyHostAndPortCount) {
  EXPECT_THAT(URLs("https://store.example:8443/a/b?c#d"),
              testing::ElementsAre("https://store.example:8443/"));
  EXPECT_EQ(ParseBeaconAddress("https://Store.Example/a")->Key(),
            ParseBeaconAddress(" https://store.example/b ")->Key());
}

TEST(BeaconAddress, AHostIsTriedSecurelyFirst) {
  EXPECT_THAT(URLs("store.example"), testing::ElementsAre("https://store.example/", "http://store.example/"));
  EXPECT_THAT(URLs("store.example:81"),
              testing::ElementsAre("https://store.example:81/", "http://store.example:81/"));
  EXPECT_THAT(URLs("10.1.2.3"), testing::ElementsAre("https://10.1.2.3/", "http://10.1.2.3/"));
}

TEST(BeaconAddress, ANumericIPv6AddressNeedsNoBrackets) {
  EXPECT_THAT(URLs("fd00::1"), testing::ElementsAre("https://[fd00::1]/", "http://[fd00::1]/"));
  EXPECT_EQ(ParseBeaconAddress("[fd00::1]:81")->urls.front().host, "fd00::1");
  EXPECT_EQ(ParseBeaconAddress("[fd00::1]:81")->urls.front().port, "81");
  EXPECT_TRUE(ParseBeaconAddress("fd00::1")->isNumeric);
}

TEST(BeaconAddress, AnInternationalHostBecomesASCII) {
  EXPECT_THAT(URLs("http://m\xC3\xBCnchen.example/"), testing::ElementsAre("http://xn--mnchen-3ya.example/"));
}

TEST(BeaconAddress, TheSchemeIsTheOneThatAllOthersRead) {
  EXPECT_THAT(URLs("ftps://store.example/a"), testing::ElementsAre("https://store.example/"));
  EXPECT_THAT(URLs("ftp://store.example/a"), testing::ElementsAre("http://store.example/a"));
  EXPECT_THAT(URLs("127.0.0.1:81/s://localhost:82/d"), testing::ElementsAre("https://localhost:82/"));
  EXPECT_THAT(URLs("https://store.example:/"), testing::ElementsAre("https://store.example/"));
}

TEST(BeaconAddress, WhatLeadsElsewhereThanItShowsIsNoAddress) {
  for (const char* text :
       {"http://user:secret@store.example/x", "https://bank.example%2Fstores@evil.example/",
        "http://store.example?x", "0x7f.1", "127.1:81", "http://store.example:080/"}) {
    EXPECT_FALSE(ParseBeaconAddress(text)) << text;
  }
}

TEST(BeaconAddress, GeneratedAddressesAreReadAsTheyAreShown) {
  TestSupport::GeneratedAddresses addresses;
  int taken = 0;
  for (int i = 0; i < 100'000; ++i) {
    const std::string text = addresses.Next();
    const auto address = ParseBeaconAddress(text);
    if (!address || text.find("://") == std::string::npos) continue;
    ++taken;
    const Address::SplitURL shown(util::Trimmed(text));
    const Wayfinding::BeaconURL& url = address->urls.front();
    ASSERT_EQ(address->urls.size(), 1U) << text;
    ASSERT_EQ(url.secure, shown.IsSecure()) << text;
    ASSERT_EQ(url.port, shown.port.empty() ? shown.DefaultPort() : shown.port) << text;
    ASSERT_TRUE(url.url.starts_with(shown.protocol + "://")) << text;
  }
  EXPECT_GT(taken, 10'000);
}

TEST(BeaconAddress, DotsAtTheEndOfAHostAreDropped) {
  EXPECT_THAT(URLs("http://store.example./x"), testing::ElementsAre("http://store.example/x"));
  EXPECT_THAT(URLs("store.example..:81"),
              testing::ElementsAre("https://store.example:81/", "http://store.example:81/"));
  EXPECT_THAT(URLs("http://localhost%2E:81/"), testing::ElementsAre("http://localhost:81/"));
  EXPECT_TRUE(ParseBeaconAddress("http://127.0.0.1./")->isNumeric);
}

TEST(BeaconAddress, DefaultPortsAreKnown) {
  EXPECT_EQ(ParseBeaconAddress("store.example")->urls[0].port, "443");
  EXPECT_EQ(ParseBeaconAddress("store.example")->urls[1].port, "80");
}

TEST(BeaconAddress, AnythingElseIsNoAddress) {
  for (const std::string text :
       {"", " \t\n", "not an address", "file:///etc/hostname", "://", "https://", "store.example/path",
        "user@store.example", "store.example:port", "store.example:99999", "http://a b/", "[fd00::1", "a?b",
        "#", "http://./", "http://../x", "\x01", "http://\x7F/", "\xFF\xFE"}) {
    EXPECT_FALSE(ParseBeaconAddress(text)) << text;
  }
  EXPECT_FALSE(ParseBeaconAddress(std::string("http://a\0b/", 11)));
  EXPECT_FALSE(ParseBeaconAddress(std::string(9'000'000, 'a')));
}

TEST(BeaconAddress, AnIPv6AddressOfOneLinkAloneIsNoAddress) {
  for (const char* text : {"fe80::1%eth0", "[fe80::1%25eth0]", "http://[fe80::1%25eth0]:81/"}) {
    EXPECT_FALSE(ParseBeaconAddress(text)) << text;
  }
}

TEST(BeaconAddress, LoopbackHostsAreToldFromOthers) {
  for (const char* text :
       {"localhost", "LOCALHOST:81", "https://stores.localhost/", "127.0.0.1", "http://127.255.1.2:81/x",
        "[::1]:81", "::1", "localhost.", "stores.localhost.:81"}) {
    EXPECT_TRUE(ParseBeaconAddress(text)->isLoopback) << text;
  }
  for (const char* text : {"localhost.example", "128.0.0.1", "::2", "notlocalhost"}) {
    EXPECT_FALSE(ParseBeaconAddress(text)->isLoopback) << text;
  }
}

TEST(BeaconAddress, TheHostOfAReferenceIsFoundUnderAnyScheme) {
  const auto hostOf = [](const std::string& reference) {
    return Wayfinding::HostOfReference(reference, "http://store.example:81/a/b");
  };
  EXPECT_EQ(hostOf("https://Portal.Example:8443/login?x"), "portal.example");
  EXPECT_EQ(hostOf("other://portal.example./"), "portal.example");
  EXPECT_EQ(hostOf("//portal.example/login"), "portal.example");
  EXPECT_EQ(hostOf("http://m\xC3\xBCnchen.example/"), "xn--mnchen-3ya.example");
  EXPECT_EQ(hostOf("http://m\xFCnchen.example/"), "m\xFCnchen.example")
      << "no text, but not this host either";
  EXPECT_EQ(hostOf("/login"), "store.example");
  EXPECT_EQ(hostOf("login"), "store.example");
  EXPECT_EQ(hostOf("http://"), "");
}

}  // namespace

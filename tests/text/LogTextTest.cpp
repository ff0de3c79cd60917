#include "libs/Text/LogText.h"

#include <gtest/gtest.h>

namespace {

TEST(LogText, OfAddressesNoUserPartAndNoQueryIsLeft) {
  EXPECT_EQ(util::LogText::Line(
                "asked https://me:secret@host:8443/p/@x?token=1#f, answered \"http://host?q\": 401"),
            "asked https://host:8443/p/@x, answered \"http://host\": 401");
  EXPECT_EQ(util::LogText::Line("https://a@b@host/"), "https://host/");
  EXPECT_EQ(util::LogText::Line("https://DOMAIN\\me:secret@host/p"), "https://host/p");
  EXPECT_EQ(util::LogText::Line("https://host#fragment."), "https://host.");
  EXPECT_EQ(util::LogText::Line("https://host/p?a://b@c"), "https://host/p");
}

TEST(LogText, OtherTextStaysAsItIs) {
  for (const char* text :
       {"", "Is it there?", "user@REALM", "  two  blanks ", "St\xC3\xB6re: 5 %", "://", "a:// b"}) {
    EXPECT_EQ(util::LogText::Line(text), text);
  }
}

TEST(LogText, IsOneLine) {
  EXPECT_EQ(util::LogText::Line("a\nb\rc\td\x1B[1m\x7F|\xC2\x85|\xE2\x80\xA8|\xE2\x80\xA9|\xE2\x80\x9C"),
            "a b c d [1m | | | |\xE2\x80\x9C");
  EXPECT_EQ(util::LogText::Line("https://me:\nsecret@host/\n[forged]"), "https://host/ [forged]");
}

TEST(LogText, AnAddressNeedsNoSchemeAndMayHoldBlanks) {
  EXPECT_EQ(util::LogText::Address("me:secret@host:443?q"), "host:443");
  EXPECT_EQ(util::LogText::Address("https://m e@host/a b?token=1 2"), "https://host/a b");
  EXPECT_EQ(util::LogText::Address("host/a\nb"), "host/a b");
}

}  // namespace

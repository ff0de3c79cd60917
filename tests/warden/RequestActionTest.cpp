#include "libs/Files/EventFd.h"
#include "libs/Text/TextHelpers.h"
#include "support/ScriptedCredentials.h"
#include "warden/WardenLibrary.h"
#include "warden/WardenRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <future>
#include <thread>

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;
using TestSupport::ScriptedCredentials;
using TestSupport::TestRoute;
using TestSupport::WardenLibrary;
using TestSupport::WardenRequest;

constexpr const wchar_t* kStore = L"https://store.example:8443/Example/Main";
constexpr const wchar_t* kBasic = L"WWW-Authenticate: Basic realm=\"Stores\"";
constexpr const wchar_t* kDigest = L"WWW-Authenticate: Digest realm=\"r\", qop=\"auth\", nonce=\"n\"";
// "user:secret" and "user:better" in Base64.
constexpr const wchar_t* kSecretHeader = L"Authorization: Basic dXNlcjpzZWNyZXQ=";
constexpr const wchar_t* kBetterHeader = L"Authorization: Basic dXNlcjpiZXR0ZXI=";

// The library and a credential program that replies what the test says; no server.
class RequestActionTest : public testing::Test {
 protected:
  // Actions of a new request after a 401 with these lines.
  std::uint32_t ActionAfter401(const std::vector<std::wstring>& lines, const wchar_t* url = kStore) {
    WardenRequest request(library_, url);
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    request.Report(401, lines);
    return request.Prepare();
  }
  // The first pass, which is challenged, and the preparation of the second.
  static void PrepareAnswerTo(const wchar_t* challenge, WardenRequest& request) {
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    request.Report(401, {challenge});
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  }
  std::string AllLogLines() {
    std::string all;
    for (const std::string& line : library_.Log()) all += line + "\n";
    return all;
  }

  WardenLibrary library_{ScriptedCredentials::kScript};
  ScriptedCredentials program_{library_.Folder()};
};

// What the calling thread was told about its waiting.
thread_local std::string g_waits;

TEST_F(RequestActionTest, TheProgramIsToldWhileTheCredentialProgramMayAskTheUser) {
  library_.SetWaitFunction([](int waits) { g_waits += waits != 0 ? "begin " : "end "; });
  g_waits.clear();
  program_.WillGive("user", "secret", "remember=yes\nsource=asked");
  WardenRequest request(library_, kStore);
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  request.Report(401, {kBasic});
  EXPECT_EQ(g_waits, "");
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  request.Report(200);
  EXPECT_EQ(g_waits, "begin end ");
}

TEST_F(RequestActionTest, TheFirstPassSendsTheStoresUrlWithoutCredentials) {
  WardenRequest request(library_, kStore);
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  EXPECT_EQ(request.Url(), kStore);
  EXPECT_THAT(request.Headers(), IsEmpty());
  EXPECT_THAT(program_.Requests(), IsEmpty());
}

TEST_F(RequestActionTest, AnAnsweredRequestIsDone) {
  WardenRequest request(library_, kStore);
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  request.Report(200);
  EXPECT_EQ(request.Prepare(), static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_DONE));
}

TEST_F(RequestActionTest, GatewayModesOneAndTwoRewriteTheUrl) {
  for (const std::uint32_t mode : {1U, 2U}) {
    WardenRequest request(library_, kStore);
    EXPECT_EQ(request.ForceRoute({L"https://gateway.example/", 1, mode}), MORVANE_WARDEN_OK);
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    EXPECT_EQ(request.Url(), L"https://gateway.example/https/store.example:8443/Example/Main");
  }
}

TEST_F(RequestActionTest, AGatewayIsAskedByTheSchemeThatIsShown) {
  for (const wchar_t* gateway : {L"gateway.example/", L"ftp://gateway.example", L"http://gateway.example:"}) {
    WardenRequest request(library_, kStore);
    EXPECT_EQ(request.ForceRoute({gateway, 1, 2}), MORVANE_WARDEN_OK);
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    EXPECT_EQ(request.Url(), L"http://gateway.example/https/store.example:8443/Example/Main");
  }
}

TEST_F(RequestActionTest, GatewayModesNoughtAndThreeLeaveTheUrl) {
  for (const std::uint32_t mode : {0U, 3U}) {
    WardenRequest request(library_, kStore);
    EXPECT_EQ(request.ForceRoute({L"https://gateway.example", 1, mode}), MORVANE_WARDEN_OK);
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    EXPECT_EQ(request.Url(), kStore);
  }
}

TEST_F(RequestActionTest, NothingIsSentPastAGatewayThatMakesNoSense) {
  for (const TestRoute& route : {TestRoute{L"https://me@gateway.example", 1, 2}, TestRoute{L"", 1, 2},
                                 TestRoute{L"https://gateway.example", 6, 2}, TestRoute{L"gateway", 1, 4}}) {
    WardenRequest request(library_, kStore);
    EXPECT_EQ(request.ForceRoute(route), MORVANE_WARDEN_BAD_PARAMETER);
    EXPECT_EQ(request.Prepare(), static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_BAD_PARAMETER));
  }
}

TEST_F(RequestActionTest, AChallengeIsAnsweredWithTheCredential) {
  program_.WillGive("user", "secret");
  WardenRequest request(library_, kStore);
  PrepareAnswerTo(kBasic, request);
  EXPECT_THAT(request.Headers(), ElementsAre(kSecretHeader));
  EXPECT_THAT(program_.Requests(),
              ElementsAre("get\nprotocol=https\nhost=store.example:8443\nrealm=Stores\nplace=store\n"
                          "authentication=none\nrejected=no\n"));
}

TEST_F(RequestActionTest, TheCredentialOfAGatewayIsNamedAfterTheGateway) {
  program_.WillGive("user", "secret", "code=123456");
  WardenRequest request(library_, kStore);
  ASSERT_EQ(request.ForceRoute({L"https://Gateway.Example:443", 3, 2}), MORVANE_WARDEN_OK);
  PrepareAnswerTo(kBasic, request);
  EXPECT_THAT(request.Headers(), ElementsAre(L"Authorization: Basic dXNlcjpzZWNyZXQxMjM0NTY="));
  EXPECT_THAT(program_.Requests(),
              ElementsAre("get\nprotocol=https\nhost=gateway.example\nrealm=Stores\nplace=gateway\n"
                          "authentication=domain-and-rsa\nrejected=no\ngateway-name=Gateway\n"));
}

TEST_F(RequestActionTest, TheQuestionSaysForWhichStoreItIsAndOnWhichTerminal) {
  program_.WillGive("user", "secret");
  WardenRequest request(library_, kStore);
  const Files::EventFd terminal;
  ASSERT_EQ(request.SetQuestions({L"Sales", terminal.Descriptor(), -1, nullptr}), MORVANE_WARDEN_OK);
  PrepareAnswerTo(kBasic, request);
  EXPECT_THAT(program_.Requests(), ElementsAre(HasSubstr("\nrejected=no\nstore-name=Sales\nterminal=3\n")));
}

TEST_F(RequestActionTest, TheQuestionIsAskedOnTheDesktopThatIsGiven) {
  program_.WillGive("user", "secret");
  WardenRequest request(library_, kStore);
  const std::array desktop{"DISPLAY=:8", static_cast<const char*>(nullptr)};
  ASSERT_EQ(request.SetQuestions({L"Sales", -1, -1, desktop.data()}), MORVANE_WARDEN_OK);
  PrepareAnswerTo(kBasic, request);
  EXPECT_THAT(program_.Displays(), ElementsAre(":8"));
}

TEST_F(RequestActionTest, ANameThatTheQuestionCannotCarryIsLeftOut) {
  program_.WillGive("user", "secret");
  WardenRequest request(library_, kStore);
  ASSERT_EQ(request.SetQuestions({L"Two\nlines", -1, -1, nullptr}), MORVANE_WARDEN_OK);
  PrepareAnswerTo(kBasic, request);
  EXPECT_THAT(program_.Requests(), ElementsAre(testing::EndsWith("\nrejected=no\n")));
}

TEST_F(RequestActionTest, AWithdrawnQuestionIsClosedAndItsRequestCancelledButNoOther) {
  program_.WillHold();
  const Files::EventFd withdrawal;
  std::future<std::uint32_t> action = std::async(std::launch::async, [&] {
    WardenRequest request(library_, kStore);
    EXPECT_EQ(request.SetQuestions({L"", -1, withdrawal.Descriptor(), nullptr}), MORVANE_WARDEN_OK);
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    request.Report(401, {kBasic});
    return request.Prepare();
  });
  program_.WaitUntilHeld();
  withdrawal.Raise();
  EXPECT_EQ(action.get(), 8U);
  std::filesystem::remove(library_.Folder() / "held");
  EXPECT_EQ(ActionAfter401({kBasic}), 3U) << "nobody to ask, but asked";
}

TEST_F(RequestActionTest, AProxyThatAsksForALogOnEndsTheRequestWithoutACredential) {
  program_.WillGive("user", "secret", "source=stored");
  for (const wchar_t* url : {kStore, L"http://store.example/"}) {
    WardenRequest request(library_, url);
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    request.Report(407, {L"Proxy-Authenticate: Basic realm=\"Proxy\"", kBasic});
    EXPECT_EQ(request.Prepare(), static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_REFUSED));
    EXPECT_EQ(request.Prepare(), static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_REFUSED));
  }
  EXPECT_THAT(program_.Requests(), IsEmpty());
  EXPECT_THAT(library_.Log(), Contains(StartsWith("2 Warden: a proxy asks for a log-on")));
}

TEST_F(RequestActionTest, AProxyThatAsksForALogOnSaysNothingAboutTheServersCredential) {
  program_.WillGive("user", "secret", "source=stored");
  WardenRequest request(library_, kStore);
  PrepareAnswerTo(kBasic, request);
  request.Report(407, {L"Proxy-Authenticate: Basic realm=\"Stores\"", kBasic});
  EXPECT_EQ(request.Prepare(), static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_REFUSED));
  EXPECT_THAT(program_.Actions(), ElementsAre("get"));
}

TEST_F(RequestActionTest, TheProgramIsToldHowUsersLogOn) {
  const std::vector<std::string> words{"rsa", "none", "domain", "domain-and-rsa", "sms", "gateway-knows"};
  for (std::uint32_t kind = 0; kind < words.size(); ++kind) {
    WardenRequest request(library_, kStore);
    ASSERT_EQ(request.ForceRoute({L"https://gateway.example", kind}), MORVANE_WARDEN_OK);
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    request.Report(401, {kBasic});
    static_cast<void>(request.Prepare());
    EXPECT_THAT(program_.Requests().back(), HasSubstr("\nauthentication=" + words[kind] + "\n"));
  }
}

TEST_F(RequestActionTest, AfterThreeRejectedCredentialsItGivesUp) {
  for (const char* password : {"one", "two", "three", "four"}) program_.WillGive("user", password);
  WardenRequest request(library_, kStore);
  for (int pass = 0; pass < 4; ++pass) {
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    request.Report(401, {kBasic});
  }
  EXPECT_EQ(request.Prepare(), static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_TOO_MANY_TRIES));
  EXPECT_EQ(request.Prepare(), static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_TOO_MANY_TRIES));
  EXPECT_EQ(program_.Requests().size(), 3U);
  EXPECT_THAT(program_.Requests().front(), HasSubstr("rejected=no\n"));
  EXPECT_THAT(program_.Requests().back(), HasSubstr("rejected=yes\nusername=user\n"));
}

TEST_F(RequestActionTest, ARejectedStoredCredentialIsErasedAndTheUserAsked) {
  program_.WillGive("user", "secret", "source=stored");
  program_.WillGive("user", "better", "source=asked\nremember=yes");
  WardenRequest request(library_, kStore);
  PrepareAnswerTo(kBasic, request);
  request.Report(401, {kBasic});
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  EXPECT_THAT(request.Headers(), ElementsAre(kBetterHeader));
  request.Report(200);
  EXPECT_THAT(program_.Actions(), ElementsAre("get", "erase", "get", "store"));
  EXPECT_EQ(program_.Requests()[1],
            "erase\nprotocol=https\nhost=store.example:8443\nrealm=Stores\nusername=user\n");
  EXPECT_EQ(program_.Requests()[3],
            "store\nprotocol=https\nhost=store.example:8443\nrealm=Stores\nusername=user\npassword=better\n");
}

TEST_F(RequestActionTest, ARejectionInOneRealmSaysNothingAboutAnother) {
  program_.WillGive("user", "secret");
  program_.WillGive("user", "better", "source=stored");
  WardenRequest request(library_, kStore);
  PrepareAnswerTo(kBasic, request);
  request.Report(401, {L"WWW-Authenticate: Basic realm=\"Other\""});
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  EXPECT_THAT(program_.Actions(), ElementsAre("get", "get"));
  EXPECT_THAT(program_.Requests()[1],
              HasSubstr("realm=Other\nplace=store\nauthentication=none\nrejected=no\n"));
  EXPECT_THAT(program_.Requests().back(), testing::Not(HasSubstr("username=")));
}

TEST_F(RequestActionTest, ARejectedUserNameIsNotOfferedInAnotherRealm) {
  for (const char* password : {"one", "two", "three"}) program_.WillGive("user", password);
  WardenRequest request(library_, kStore);
  PrepareAnswerTo(kBasic, request);
  request.Report(401, {kBasic});
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  EXPECT_THAT(program_.Requests().back(), HasSubstr("username=user\n"));
  request.Report(401, {L"WWW-Authenticate: Basic realm=\"Other\""});
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  EXPECT_THAT(program_.Requests().back(), testing::Not(HasSubstr("username=")));
}

TEST_F(RequestActionTest, AChallengeOfAnotherServerSaysNothingAboutTheCredentialAndEndsTheRequest) {
  for (const char* other : {"https://other.example", "http://store.example:8443", "https://store.example"}) {
    program_.WillGive("user", "secret", "source=stored");
    WardenRequest request(library_, kStore);
    PrepareAnswerTo(kBasic, request);
    EXPECT_EQ(request.SetAnsweringUrl(util::widen(other) + L"/x?password=hidden"), MORVANE_WARDEN_OK);
    request.Report(401, {kBasic});
    EXPECT_EQ(request.Prepare(), static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_REFUSED));
    EXPECT_THAT(library_.Log(), Contains("2 Warden: the challenge is another server's: "
                                         "https://store.example:8443 was asked, " +
                                         std::string(other) + " answers"));
  }
  EXPECT_THAT(program_.Actions(), ElementsAre("get", "get", "get"));
  EXPECT_THAT(AllLogLines(), Not(HasSubstr("hidden")));
}

TEST_F(RequestActionTest, AChallengeBehindARedirectIsAnsweredWhereItCameFrom) {
  program_.WillGive("user", "secret");
  WardenRequest request(library_, kStore);
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  EXPECT_EQ(request.SetAnsweringUrl(L"https://STORE.example:8443/new?a=b"), MORVANE_WARDEN_OK);
  request.Report(401, {kDigest});
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  EXPECT_EQ(request.Url(), L"https://store.example:8443/new?a=b");
  EXPECT_THAT(request.Headers(), ElementsAre(HasSubstr(L"uri=\"/new?a=b\"")));
}

TEST_F(RequestActionTest, ADigestThatWasTakenToAnotherTargetIsNotJudged) {
  program_.WillGive("user", "secret", "source=stored");
  WardenRequest request(library_, kStore);
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  request.Report(401, {kDigest});
  std::wstring target = L"/Example/Main";
  for (const auto& [status, redirectedTo] : {std::pair{401, L"/new"}, std::pair{400, L"/newer"}}) {
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    EXPECT_THAT(request.Headers(), ElementsAre(HasSubstr(L"uri=\"" + target + L"\"")));
    target = redirectedTo;
    EXPECT_EQ(request.SetAnsweringUrl(L"https://store.example:8443" + target), MORVANE_WARDEN_OK);
    request.Report(status, {kDigest});
  }
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  EXPECT_THAT(request.Headers(), ElementsAre(HasSubstr(L"uri=\"/newer\"")));
  EXPECT_THAT(program_.Actions(), ElementsAre("get"));

  request.Report(401, {kDigest});
  static_cast<void>(request.Prepare());
  EXPECT_THAT(program_.Actions(), ElementsAre("get", "erase", "get"));
}

TEST_F(RequestActionTest, APasswordThatWasTakenToAnotherTargetIsJudged) {
  program_.WillGive("user", "secret", "source=stored");
  WardenRequest request(library_, kStore);
  PrepareAnswerTo(kBasic, request);
  EXPECT_EQ(request.SetAnsweringUrl(L"https://store.example:8443/new"), MORVANE_WARDEN_OK);
  request.Report(401, {kBasic});
  EXPECT_THAT(program_.Actions(), ElementsAre("get", "erase"));
}

TEST_F(RequestActionTest, AnAnswerComesFromAWebAddressAndToAPreparedRequest) {
  WardenRequest request(library_, kStore);
  EXPECT_EQ(request.SetAnsweringUrl(kStore), MORVANE_WARDEN_NOTHING_PREPARED);
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  EXPECT_EQ(request.SetAnsweringUrl(L"file:///etc"), MORVANE_WARDEN_BAD_PARAMETER);
}

TEST_F(RequestActionTest, OnlyACredentialToBeRememberedIsStoredAndNeverItsCode) {
  program_.WillGive("user", "secret", "code=123456\nremember=yes\nsource=asked");
  program_.WillGive("user", "secret", "remember=no\nsource=asked");
  for (int round = 0; round < 2; ++round) {
    WardenRequest request(library_, kStore);
    PrepareAnswerTo(kBasic, request);
    request.Report(200);
  }
  EXPECT_THAT(program_.Actions(), ElementsAre("get", "store", "get"));
  EXPECT_THAT(program_.Requests()[1], Not(HasSubstr("123456")));
}

TEST_F(RequestActionTest, AnAnswerOfAnotherServerDoesNotMakeACredentialAccepted) {
  for (const wchar_t* other : {L"https://other.example/welcome", L"http://store.example:8443/Example/Main",
                               L"https://store.example/Example/Main", L"https://store.example:bad/"}) {
    program_.WillGive("user", "wrong", "remember=yes\nsource=asked");
    WardenRequest request(library_, kStore);
    PrepareAnswerTo(kBasic, request);
    static_cast<void>(request.SetAnsweringUrl(other));
    request.Report(200);
    EXPECT_EQ(request.Prepare(), static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_DONE));
  }
  EXPECT_THAT(program_.Actions(), ElementsAre("get", "get", "get", "get"));
}

TEST_F(RequestActionTest, AnAnswerOfTheSameServerBehindARedirectMakesACredentialAccepted) {
  program_.WillGive("user", "secret", "remember=yes\nsource=asked");
  WardenRequest request(library_, kStore);
  PrepareAnswerTo(kBasic, request);
  EXPECT_EQ(request.SetAnsweringUrl(L"https://Store.example:8443/new"), MORVANE_WARDEN_OK);
  request.Report(200);
  EXPECT_THAT(program_.Actions(), ElementsAre("get", "store"));
}

TEST_F(RequestActionTest, AChallengeOfAnAddressThatCannotBeReadEndsTheRequest) {
  program_.WillGive("user", "secret", "source=stored");
  WardenRequest request(library_, kStore);
  PrepareAnswerTo(kBasic, request);
  EXPECT_EQ(request.SetAnsweringUrl(L"https://store.example:bad/"), MORVANE_WARDEN_BAD_PARAMETER);
  request.Report(401, {kBasic});
  EXPECT_EQ(request.Prepare(), static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_REFUSED));
  EXPECT_THAT(program_.Actions(), ElementsAre("get"));
}

TEST_F(RequestActionTest, WhatWasAnsweredWithoutSuccessIsNotStored) {
  program_.WillGive("user", "secret", "remember=yes\nsource=asked");
  WardenRequest request(library_, kStore);
  PrepareAnswerTo(kBasic, request);
  request.Report(403);
  EXPECT_EQ(request.Prepare(), static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_REFUSED));
  EXPECT_THAT(program_.Actions(), ElementsAre("get"));
}

TEST_F(RequestActionTest, TheUsersCancelIsActionEight) {
  program_.WillReply("status=cancelled");
  EXPECT_EQ(ActionAfter401({kBasic}), 8U);
}

TEST_F(RequestActionTest, WhatTheUserCancelledIsNotAskedAgainInTheFlow) {
  program_.WillReply("status=cancelled");
  EXPECT_EQ(ActionAfter401({kBasic}), 8U);
  EXPECT_EQ(ActionAfter401({kBasic}), 8U);
  EXPECT_EQ(program_.Requests().size(), 1U);

  program_.WillGive("user", "secret");
  EXPECT_EQ(ActionAfter401({L"WWW-Authenticate: Basic realm=\"Other\""}), 1U);
  program_.WillGive("user", "secret");
  EXPECT_EQ(ActionAfter401({kBasic}, L"https://other.example/"), 1U);
}

TEST_F(RequestActionTest, WhatTheUserCancelledIsAskedAgainInTheNextFlow) {
  program_.WillReply("status=cancelled");
  program_.WillGive("user", "secret");
  for (const std::uint32_t expected : {8U, 1U}) {
    std::thread flow([&] { EXPECT_EQ(ActionAfter401({kBasic}), expected); });
    flow.join();
  }
}

TEST_F(RequestActionTest, NobodyToAskIsAnActionOfItsOwn) {
  EXPECT_EQ(ActionAfter401({kBasic}), static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_NO_CREDENTIALS));
  EXPECT_THAT(library_.Log(), Contains(HasSubstr("2 Warden: no terminal")));
}

TEST_F(RequestActionTest, AProgramThatBreaksItsConventionIsAnActionOfItsOwn) {
  const std::uint32_t failed = MORVANE_WARDEN_ACTION_CREDENTIAL_PROGRAM_FAILED;
  for (const char* reply : {"what?", "status=ok", "status=failed", "status=ok\nusername=a\tb\npassword=c"}) {
    program_.WillReply(reply);
    EXPECT_EQ(ActionAfter401({kBasic}), failed) << reply;
  }
  std::filesystem::remove(library_.Folder() / "servicerecord-credential");
  EXPECT_EQ(ActionAfter401({kBasic}), failed);
}

TEST_F(RequestActionTest, NoCredentialIsUsedWithoutTls) {
  const std::uint32_t unsupported = MORVANE_WARDEN_ACTION_UNSUPPORTED_SCHEME;
  program_.WillGive("user", "secret", "source=stored");
  for (const wchar_t* challenge : {kBasic, kDigest}) {
    EXPECT_EQ(ActionAfter401({challenge}, L"http://store.example/"), unsupported);
    EXPECT_EQ(ActionAfter401({challenge}, L"http://store.example:443/https://"), unsupported);
    WardenRequest request(library_, kStore);
    ASSERT_EQ(request.ForceRoute({L"http://gateway.example"}), MORVANE_WARDEN_OK);
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    request.Report(401, {challenge});
    EXPECT_EQ(request.Prepare(), unsupported);
  }
  EXPECT_THAT(program_.Requests(), IsEmpty());
  EXPECT_THAT(library_.Log(), Contains("2 Warden: no challenge is answered without TLS"));
}

TEST_F(RequestActionTest, AGatewayBehindTlsGetsACredentialForAStoreWithoutIt) {
  program_.WillGive("user", "secret");
  WardenRequest request(library_, L"http://store.example/");
  ASSERT_EQ(request.ForceRoute({L"https://gateway.example"}), MORVANE_WARDEN_OK);
  PrepareAnswerTo(kBasic, request);
  EXPECT_THAT(request.Headers(), ElementsAre(kSecretHeader));
}

TEST_F(RequestActionTest, AUserNameWithAColonIsAskedForAgainForBasic) {
  program_.WillGive("us:er", "secret");
  program_.WillGive("user", "secret");
  EXPECT_EQ(ActionAfter401({kBasic}), 1U);
  EXPECT_EQ(program_.Requests().size(), 2U);
}

TEST_F(RequestActionTest, AUserNameThatBasicCannotCarryIsNotOfferedAgainNorTheOneBefore) {
  for (const char* name : {"mia", "us:er", "user"}) program_.WillGive(name, "secret");
  WardenRequest request(library_, kStore);
  PrepareAnswerTo(kBasic, request);
  request.Report(401, {kBasic});
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  ASSERT_EQ(program_.Requests().size(), 3U);
  EXPECT_THAT(program_.Requests()[1], HasSubstr("rejected=yes\nusername=mia\n"));
  EXPECT_THAT(program_.Requests()[2], HasSubstr("rejected=yes\n"));
  EXPECT_THAT(program_.Requests()[2], Not(HasSubstr("username=")));
}

TEST_F(RequestActionTest, AnUnknownSchemeEndsTheRequest) {
  const std::uint32_t unsupported = MORVANE_WARDEN_ACTION_UNSUPPORTED_SCHEME;
  EXPECT_EQ(ActionAfter401({L"WWW-Authenticate: Bearer realm=\"x\""}), unsupported);
  EXPECT_EQ(ActionAfter401({L"WWW-Authenticate: Digest realm=\"x\", nonce=\"n\", qop=\"auth-int\""}),
            unsupported);
  EXPECT_EQ(ActionAfter401({}), unsupported);
}

TEST_F(RequestActionTest, OtherAnswersEndTheRequest) {
  for (const std::int64_t status : {204, 302, 400, 403, 404, 500}) {
    WardenRequest request(library_, kStore);
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    request.Report(status, {kBasic});
    EXPECT_EQ(request.Prepare(), static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_REFUSED)) << status;
  }
  WardenRequest request(library_, kStore);
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  request.Report(0);
  EXPECT_EQ(request.Prepare(), static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_NO_ANSWER));
}

TEST_F(RequestActionTest, TheStrongestSchemeIsTaken) {
  const std::wstring md5 = L"Digest realm=\"D\", nonce=\"n\", qop=\"auth\", algorithm=MD5";
  const std::wstring sha256 = L"Digest realm=\"D\", nonce=\"n\", qop=\"auth\", algorithm=SHA-256";
  program_.WillGive("user", "secret");
  program_.WillGive("user", "secret");
  for (const auto& [lines, expected] :
       {std::pair{
            std::vector<std::wstring>{kBasic, L"WWW-Authenticate: " + md5, L"WWW-Authenticate: " + sha256},
            L"algorithm=SHA-256"},
        std::pair{std::vector<std::wstring>{L"WWW-Authenticate: Basic realm=x, " + md5 + L", Bearer"},
                  L"algorithm=MD5"}}) {
    WardenRequest request(library_, kStore);
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    request.Report(401, lines);
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    EXPECT_THAT(request.Headers(), ElementsAre(HasSubstr(expected)));
  }
}

TEST_F(RequestActionTest, AStaleNonceIsAnsweredWithoutAskingOrCountingATry) {
  program_.WillGive("user", "secret");
  WardenRequest request(library_, kStore);
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  const std::wstring challenge = L"WWW-Authenticate: Digest realm=\"r\", qop=\"auth\", nonce=";
  request.Report(401, {challenge + L"\"n0\""});
  for (int pass = 0; pass < 5; ++pass) {
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    EXPECT_THAT(request.Headers(), ElementsAre(HasSubstr(L"nonce=\"n" + std::to_wstring(pass) + L"\"")));
    request.Report(401, {challenge + L"\"n" + std::to_wstring(pass + 1) + L"\", stale=true"});
  }
  EXPECT_EQ(program_.Requests().size(), 1U);
}

TEST_F(RequestActionTest, AServerThatIsNeverContentComesToAnEnd) {
  program_.WillGive("user", "secret");
  WardenRequest request(library_, kStore);
  std::uint32_t action = request.Prepare();
  int passes = 0;
  for (; action == MORVANE_WARDEN_ACTION_SEND && passes < 100; ++passes) {
    request.Report(401, {L"WWW-Authenticate: Digest realm=\"r\", qop=\"auth\", nonce=\"n\", stale=true"});
    action = request.Prepare();
  }
  EXPECT_EQ(action, static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_TOO_MANY_TRIES));
  EXPECT_LT(passes, 20);
}

TEST_F(RequestActionTest, ANonceThatIsUsedAgainIsCounted) {
  program_.WillGive("user", "secret");
  program_.WillGive("user", "better");
  WardenRequest request(library_, kStore);
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  const std::wstring challenge = L"WWW-Authenticate: Digest realm=\"r\", qop=\"auth\", nonce=\"n\"";
  for (const wchar_t* count : {L"nc=00000001", L"nc=00000002"}) {
    request.Report(401, {challenge});
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    EXPECT_THAT(request.Headers(), ElementsAre(HasSubstr(count)));
  }
}

TEST_F(RequestActionTest, HostileLinesReachNoOtherRequest) {
  program_.WillGive("user", "secret");
  WardenRequest request(library_, kStore);
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  request.Report(401, {L"WWW-Authenticate: Digest realm=\"a\r\nX-Evil: 1\", nonce=\"n\"",
                       L"WWW-Authenticate: Digest realm=\"b\nX-Evil: 1\", nonce=\"n\"",
                       L"WWW-Authenticate: Digest realm=\"" + std::wstring(65536, L'x') + L"\", nonce=\"n\"",
                       L"X-Evil", kBasic});
  EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
  EXPECT_THAT(request.Headers(), ElementsAre(kSecretHeader));
}

TEST_F(RequestActionTest, SecretsAreNeverLogged) {
  program_.WillGive("someone", "secret", "code=123456\nremember=yes\nsource=asked");
  program_.WillGive("someone", "better", "source=stored");
  WardenRequest request(library_, kStore);
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(request.Prepare(), MORVANE_WARDEN_ACTION_SEND);
    request.Report(401, {kBasic});
  }
  static_cast<void>(request.Prepare());
  for (const char* secret : {"secret", "better", "123456", "someone"}) {
    EXPECT_THAT(AllLogLines(), Not(HasSubstr(secret)));
  }
  EXPECT_THAT(AllLogLines(), HasSubstr("with Basic"));
}

TEST_F(RequestActionTest, AMissingOrLockedSecretServiceIsLogged) {
  program_.WillReply("status=no-terminal\nsecret-service=missing\nreason=nobody owns it");
  static_cast<void>(ActionAfter401({kBasic}));
  EXPECT_THAT(library_.Log(), Contains(AllOf(StartsWith("2 Warden: the Secret Service is missing"),
                                             HasSubstr("nobody owns it"))));
  program_.WillReply("status=no-terminal\nsecret-service=locked");
  static_cast<void>(ActionAfter401({kBasic}));
  EXPECT_THAT(library_.Log(), Contains(StartsWith("2 Warden: the Secret Service is locked")));
}

TEST_F(RequestActionTest, CancellingClosesAnOpenQuestion) {
  program_.WillHold();
  std::future<std::uint32_t> action =
      std::async(std::launch::async, [this] { return ActionAfter401({kBasic}); });
  program_.WaitUntilHeld();
  library_.CancelRequests();
  EXPECT_EQ(action.get(), 8U);
}

TEST_F(RequestActionTest, CancellingIsForGood) {
  {
    WardenRequest request(library_, kStore);
    library_.CancelRequests();
    EXPECT_EQ(request.Prepare(), 8U);
    EXPECT_EQ(request.Prepare(), 8U);
    WardenRequest overlapping(library_, kStore);
    EXPECT_EQ(overlapping.Prepare(), 8U);
    EXPECT_EQ(request.Prepare(), 8U);
  }
  WardenRequest next(library_, kStore);
  EXPECT_EQ(next.Prepare(), 8U);
}

}  // namespace

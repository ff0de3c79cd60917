#include "libs/Files/EventFd.h"
#include "support/EnvironmentVariable.h"
#include "warden/RequestActionTest.h"

#include <gmock/gmock.h>

#include <array>
#include <filesystem>
#include <future>
#include <thread>

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using TestSupport::WardenRequest;

// What credentials are asked for, judged and kept.
class CredentialUseTest : public RequestActionTest {};

// What the calling thread was told about its waiting.
thread_local std::string g_waits;

TEST_F(CredentialUseTest, TheProgramIsToldWhileTheCredentialProgramMayAskTheUser) {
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

TEST_F(CredentialUseTest, TheCredentialOfAGatewayIsNamedAfterTheGateway) {
  program_.WillGive("user", "secret", "code=123456");
  WardenRequest request(library_, kStore);
  ASSERT_EQ(request.ForceRoute({L"https://Gateway.Example:443", 3, 2}), MORVANE_WARDEN_OK);
  PrepareAnswerTo(kBasic, request);
  EXPECT_THAT(request.Headers(), ElementsAre(L"Authorization: Basic dXNlcjpzZWNyZXQxMjM0NTY="));
  EXPECT_THAT(program_.Requests(),
              ElementsAre("get\nprotocol=https\nhost=gateway.example\nrealm=Stores\nplace=gateway\n"
                          "authentication=domain-and-rsa\nrejected=no\ngateway-name=Gateway\n"));
}

TEST_F(CredentialUseTest, TheQuestionSaysForWhichStoreItIsAndOnWhichTerminal) {
  program_.WillGive("user", "secret");
  WardenRequest request(library_, kStore);
  const Files::EventFd terminal;
  ASSERT_EQ(request.SetQuestions({L"Sales", terminal.Descriptor(), -1, nullptr}), MORVANE_WARDEN_OK);
  PrepareAnswerTo(kBasic, request);
  EXPECT_THAT(program_.Requests(), ElementsAre(HasSubstr("\nrejected=no\nstore-name=Sales\nterminal=3\n")));
}

TEST_F(CredentialUseTest, TheQuestionIsAskedOnTheDesktopThatIsGiven) {
  program_.WillGive("user", "secret");
  WardenRequest request(library_, kStore);
  const std::array desktop{"DISPLAY=:8", static_cast<const char*>(nullptr)};
  ASSERT_EQ(request.SetQuestions({L"Sales", -1, -1, desktop.data()}), MORVANE_WARDEN_OK);
  PrepareAnswerTo(kBasic, request);
  EXPECT_THAT(program_.Displays(), ElementsAre(":8"));
}

TEST_F(CredentialUseTest, WhereTheDesktopThatIsGivenHasEndedTheQuestionIsAskedOnTheProcesssOwn) {
  program_.WillReply("status=no-terminal");
  program_.WillGive("user", "secret");
  const TestSupport::EnvironmentVariable display("DISPLAY", ":7");
  WardenRequest request(library_, kStore);
  const std::array desktop{"DISPLAY=:8", static_cast<const char*>(nullptr)};
  ASSERT_EQ(request.SetQuestions({L"Sales", -1, -1, desktop.data()}), MORVANE_WARDEN_OK);
  PrepareAnswerTo(kBasic, request);
  EXPECT_THAT(request.Headers(), ElementsAre(kSecretHeader));
  EXPECT_THAT(program_.Displays(), ElementsAre(":8", ":7"));
}

TEST_F(CredentialUseTest, ANameThatTheQuestionCannotCarryIsLeftOut) {
  program_.WillGive("user", "secret");
  WardenRequest request(library_, kStore);
  ASSERT_EQ(request.SetQuestions({L"Two\nlines", -1, -1, nullptr}), MORVANE_WARDEN_OK);
  PrepareAnswerTo(kBasic, request);
  EXPECT_THAT(program_.Requests(), ElementsAre(testing::EndsWith("\nrejected=no\n")));
}

TEST_F(CredentialUseTest, AWithdrawnQuestionIsClosedAndItsRequestCancelledButNoOther) {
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

TEST_F(CredentialUseTest, TheProgramIsToldHowUsersLogOn) {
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

TEST_F(CredentialUseTest, AfterThreeRejectedCredentialsItGivesUp) {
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

TEST_F(CredentialUseTest, ARejectedStoredCredentialIsErasedAndTheUserAsked) {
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

TEST_F(CredentialUseTest, ARejectionInOneRealmSaysNothingAboutAnother) {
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

TEST_F(CredentialUseTest, ARejectedUserNameIsNotOfferedInAnotherRealm) {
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

TEST_F(CredentialUseTest, OnlyACredentialToBeRememberedIsStoredAndNeverItsCode) {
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

TEST_F(CredentialUseTest, AnAnswerOfAnotherServerDoesNotMakeACredentialAccepted) {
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

TEST_F(CredentialUseTest, AnAnswerOfTheSameServerBehindARedirectMakesACredentialAccepted) {
  program_.WillGive("user", "secret", "remember=yes\nsource=asked");
  WardenRequest request(library_, kStore);
  PrepareAnswerTo(kBasic, request);
  EXPECT_EQ(request.SetAnsweringUrl(L"https://Store.example:8443/new"), MORVANE_WARDEN_OK);
  request.Report(200);
  EXPECT_THAT(program_.Actions(), ElementsAre("get", "store"));
}

TEST_F(CredentialUseTest, WhatWasAnsweredWithoutSuccessIsNotStored) {
  program_.WillGive("user", "secret", "remember=yes\nsource=asked");
  WardenRequest request(library_, kStore);
  PrepareAnswerTo(kBasic, request);
  request.Report(403);
  EXPECT_EQ(request.Prepare(), static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_REFUSED));
  EXPECT_THAT(program_.Actions(), ElementsAre("get"));
}

TEST_F(CredentialUseTest, TheUsersCancelIsActionEight) {
  program_.WillReply("status=cancelled");
  EXPECT_EQ(ActionAfter401({kBasic}), 8U);
}

TEST_F(CredentialUseTest, WhatTheUserCancelledIsNotAskedAgainInTheFlow) {
  program_.WillReply("status=cancelled");
  EXPECT_EQ(ActionAfter401({kBasic}), 8U);
  EXPECT_EQ(ActionAfter401({kBasic}), 8U);
  EXPECT_EQ(program_.Requests().size(), 1U);

  program_.WillGive("user", "secret");
  EXPECT_EQ(ActionAfter401({L"WWW-Authenticate: Basic realm=\"Other\""}), 1U);
  program_.WillGive("user", "secret");
  EXPECT_EQ(ActionAfter401({kBasic}, L"https://other.example/"), 1U);
}

TEST_F(CredentialUseTest, WhatTheUserCancelledIsAskedAgainInTheNextFlow) {
  program_.WillReply("status=cancelled");
  program_.WillGive("user", "secret");
  for (const std::uint32_t expected : {8U, 1U}) {
    std::thread flow([&] { EXPECT_EQ(ActionAfter401({kBasic}), expected); });
    flow.join();
  }
}

TEST_F(CredentialUseTest, NobodyToAskIsAnActionOfItsOwn) {
  EXPECT_EQ(ActionAfter401({kBasic}), static_cast<std::uint32_t>(MORVANE_WARDEN_ACTION_NO_CREDENTIALS));
  EXPECT_THAT(library_.Log(), Contains(HasSubstr("2 Warden: no terminal")));
}

TEST_F(CredentialUseTest, AProgramThatBreaksItsConventionIsAnActionOfItsOwn) {
  const std::uint32_t failed = MORVANE_WARDEN_ACTION_CREDENTIAL_PROGRAM_FAILED;
  for (const char* reply : {"what?", "status=ok", "status=failed", "status=ok\nusername=a\tb\npassword=c"}) {
    program_.WillReply(reply);
    EXPECT_EQ(ActionAfter401({kBasic}), failed) << reply;
  }
  std::filesystem::remove(library_.Folder() / "servicerecord-credential");
  EXPECT_EQ(ActionAfter401({kBasic}), failed);
}

TEST_F(CredentialUseTest, AUserNameWithAColonIsAskedForAgainForBasic) {
  program_.WillGive("us:er", "secret");
  program_.WillGive("user", "secret");
  EXPECT_EQ(ActionAfter401({kBasic}), 1U);
  EXPECT_EQ(program_.Requests().size(), 2U);
}

TEST_F(CredentialUseTest, AUserNameThatBasicCannotCarryIsNotOfferedAgainNorTheOneBefore) {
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

TEST_F(CredentialUseTest, SecretsAreNeverLogged) {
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

TEST_F(CredentialUseTest, AMissingOrLockedSecretServiceIsLogged) {
  program_.WillReply("status=no-terminal\nsecret-service=missing\nreason=nobody owns it");
  static_cast<void>(ActionAfter401({kBasic}));
  EXPECT_THAT(library_.Log(), Contains(AllOf(StartsWith("2 Warden: the Secret Service is missing"),
                                             HasSubstr("nobody owns it"))));
  program_.WillReply("status=no-terminal\nsecret-service=locked");
  static_cast<void>(ActionAfter401({kBasic}));
  EXPECT_THAT(library_.Log(), Contains(StartsWith("2 Warden: the Secret Service is locked")));
}

TEST_F(CredentialUseTest, CancellingClosesAnOpenQuestion) {
  program_.WillHold();
  std::future<std::uint32_t> action =
      std::async(std::launch::async, [this] { return ActionAfter401({kBasic}); });
  program_.WaitUntilHeld();
  library_.CancelRequests();
  EXPECT_EQ(action.get(), 8U);
}

}  // namespace

#include "MacSRHTTPRequest.h"
#include "libs/Text/TextHelpers.h"
#include "network/EndlessServer.h"
#include "network/LevelCapture.h"
#include "support/EnvironmentVariable.h"
#include "support/RawServer.h"
#include "support/TraceCapture.h"
#include "support/TrustedAuthority.h"
#include "support/WebServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using ServiceRecords::MacSRHTTPRequest;
using ServiceRecords::MacSRHTTPRequestFactory;
using ServiceRecords::SRHTTPRequestFactory;
using std::chrono::milliseconds;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;
using TestSupport::EndlessServer;
using TestSupport::EnvironmentVariable;
using TestSupport::kEmptyAnswer;
using TestSupport::LevelCapture;
using TestSupport::LoopbackListener;
using TestSupport::RawServer;
using TestSupport::ServerBlock;
using TestSupport::TraceCapture;
using TestSupport::TrustedAuthority;
using TestSupport::WebServer;

constexpr std::uintmax_t kBodyBound = 16 * 1024 * 1024;

std::wstring URL(const WebServer& server, const std::string& path, const std::string& scheme = "http") {
  return util::widen(server.Address(scheme) + path);
}

void WriteDocument(const WebServer& server, const std::string& name, const std::string& content) {
  std::ofstream(server.Document(name), std::ios::binary) << content;
}

void ExpectNoResponse(MacSRHTTPRequest& request) {
  EXPECT_FALSE(request.SendHTTPRequest(L""));
  EXPECT_EQ(request.GetStatus(), 0);
  EXPECT_EQ(request.GetBody(), L"");
  EXPECT_EQ(request.GetRawHeader(), L"");
}

TEST(MacSRHTTPRequest, GivesTheBodyOfA200AsText) {
  const WebServer server(ServerBlock("", ""));
  WriteDocument(server, "discovery", "<a>Z\xC3\xBCrich \xF0\x9F\x8F\xAA</a>");
  MacSRHTTPRequest request(URL(server, "/discovery"));
  ASSERT_TRUE(request.SendHTTPRequest(L""));
  EXPECT_EQ(request.GetStatus(), 200);
  EXPECT_EQ(request.GetBody(), L"<a>Zürich \U0001F3EA</a>");
  EXPECT_EQ(request.GetRawHeader(), L"");
}

TEST(MacSRHTTPRequest, FollowsARedirectToA200) {
  const WebServer server(
      ServerBlock("", "location = /old { return 302 /new; } location = /new { return 200 moved; }"));
  MacSRHTTPRequest request(URL(server, "/old"));
  ASSERT_TRUE(request.SendHTTPRequest(L""));
  EXPECT_EQ(request.GetStatus(), 200);
  EXPECT_EQ(request.GetBody(), L"moved");
}

TEST(MacSRHTTPRequest, SaysWhichUrlAnsweredBehindARedirect) {
  const RawServer other({"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"});
  const std::string there = util::narrow(other.Address()) + "/there?a=b";
  const RawServer server(
      {"HTTP/1.1 302 Found\r\nLocation: " + there + "\r\nContent-Length: 0\r\n\r\n", kEmptyAnswer});
  MacSRHTTPRequest request(server.Address() + L"/old");
  EXPECT_FALSE(request.SendHTTPRequest(L""));
  EXPECT_EQ(request.GetEffectiveURL(), util::widen(there));
  EXPECT_TRUE(request.SendHTTPRequest(L""));
  EXPECT_EQ(request.GetEffectiveURL(), server.Address() + L"/old");
}

TEST(MacSRHTTPRequest, FollowsTwentyRedirectsButNotTwentyOne) {
  const WebServer server(ServerBlock("", R"(
    location = /hop { return 200 arrived; }
    location ~ ^/hop(?<rest>(-step)*)-step$ { return 302 /hop$rest; })"));
  std::string path = "/hop";
  for (int i = 0; i < 20; ++i) path += "-step";
  MacSRHTTPRequest twenty(URL(server, path));
  EXPECT_TRUE(twenty.SendHTTPRequest(L""));
  MacSRHTTPRequest twentyOne(URL(server, path + "-step"));
  ExpectNoResponse(twentyOne);
}

TEST(MacSRHTTPRequest, RefusesARedirectToAFile) {
  const WebServer server(ServerBlock("", "location = /old { return 302 file:///etc/hostname; }"));
  MacSRHTTPRequest request(URL(server, "/old"));
  ExpectNoResponse(request);
}

TEST(MacSRHTTPRequest, RefusesARedirectToFTP) {
  const RawServer fileServer({"220 ready\r\n"});
  const std::string location = "ftp://127.0.0.1:" + std::to_string(fileServer.Port()) + "/discovery";
  const RawServer server({"HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n"});
  MacSRHTTPRequest request(server.Address() + L"/discovery");
  ExpectNoResponse(request);
  EXPECT_THAT(fileServer.Requests(), IsEmpty());
}

TEST(MacSRHTTPRequest, RefusesARedirectFromHTTPSToHTTP) {
  const RawServer plain({kEmptyAnswer});
  const WebServer server(TrustedAuthority().TlsServerBlock(
      "good", "location / { return 302 " + util::narrow(plain.Address()) + "/; }"));
  for (const wchar_t* headers : {L"", L"Authorization: Basic eA==\r\n"}) {
    MacSRHTTPRequest request(URL(server, "/discovery", "https"));
    EXPECT_FALSE(request.SendHTTPRequest(headers));
    EXPECT_EQ(request.GetStatus(), 0);
  }
  EXPECT_THAT(plain.Requests(), IsEmpty());
}

TEST(MacSRHTTPRequest, RefusesARedirectBackFromHTTPSToHTTP) {
  const RawServer plain({kEmptyAnswer});
  const WebServer secure(TrustedAuthority().TlsServerBlock("good", R"(
    location = /back { return 302 )" + util::narrow(plain.Address()) +
                                                                       R"(/; }
    location = /stay { return 302 /there; } location = /there { return 200 stayed; })"));
  for (const char* path : {"/back", "/stay"}) {
    const RawServer first({"HTTP/1.1 302 Found\r\nLocation: " + secure.Address("https") + path +
                           "\r\nContent-Length: 0\r\n\r\n"});
    MacSRHTTPRequest request(first.Address() + L"/discovery");
    EXPECT_EQ(request.SendHTTPRequest(L""), std::string(path) == "/stay");
  }
  EXPECT_THAT(plain.Requests(), IsEmpty());
}

TEST(MacSRHTTPRequest, SendsTheExtraHeadersAfterARedirectToo) {
  const RawServer server({"HTTP/1.1 302 Found\r\nLocation: /new\r\nContent-Length: 0\r\n\r\n", kEmptyAnswer});
  MacSRHTTPRequest request(server.Address() + L"/old");
  EXPECT_TRUE(request.SendHTTPRequest(L"X-Extra: 1\r\n"));
  const std::string added = "\r\nAccept: text/xml,application/xml\r\nX-Extra: 1\r\n";
  EXPECT_THAT(server.Requests(), ElementsAre(HasSubstr(added), HasSubstr(added)));
}

TEST(MacSRHTTPRequest, GivesTheHeaderLinesOfA401) {
  const TraceCapture trace;
  const WebServer server(ServerBlock("", R"(location / {
    add_header WWW-Authenticate "Basic realm=\"stores: all\"" always;
    add_header WWW-Authenticate Negotiate always;
    return 401 refused;
  })"));
  MacSRHTTPRequest request(URL(server, "/discovery"));
  EXPECT_FALSE(request.SendHTTPRequest(L""));
  EXPECT_EQ(request.GetStatus(), 401);
  EXPECT_EQ(request.GetBody(), L"");
  const std::string header = util::narrow(request.GetRawHeader());
  EXPECT_THAT(header,
              HasSubstr("WWW-Authenticate: Basic realm=\"stores: all\"\r\nWWW-Authenticate: Negotiate\r\n"));
  EXPECT_THAT(header, EndsWith("\r\n"));
  EXPECT_THAT(header, Not(HasSubstr("401")));
  EXPECT_THAT(trace.Text(), HasSubstr("Retrieving discovery document failed"));
}

TEST(MacSRHTTPRequest, GivesOnlyTheHeaderLinesOfTheLastResponse) {
  const RawServer server({"HTTP/1.1 302 Found\r\nLocation: /new\r\nX-Hop: 1\r\nContent-Length: 0\r\n\r\n",
                          "HTTP/1.1 404 Gone\r\nX-Last: 2\r\nX-Empty:\r\nContent-Length: 0\r\n\r\n"});
  MacSRHTTPRequest request(server.Address() + L"/old");
  EXPECT_FALSE(request.SendHTTPRequest(L""));
  EXPECT_EQ(request.GetStatus(), 404);
  EXPECT_EQ(request.GetRawHeader(), L"X-Last: 2\r\nX-Empty: \r\nContent-Length: 0\r\n");
}

TEST(MacSRHTTPRequest, FailsForABodyThatIsNotUTF8AndKeepsTheStatus) {
  const WebServer server(ServerBlock("", ""));
  WriteDocument(server, "discovery", "<a>Z\xFCrich</a>");
  MacSRHTTPRequest request(URL(server, "/discovery"));
  EXPECT_FALSE(request.SendHTTPRequest(L""));
  EXPECT_EQ(request.GetStatus(), 200);
  EXPECT_EQ(request.GetBody(), L"");
  EXPECT_THAT(util::narrow(request.GetRawHeader()), HasSubstr("Content-Type: text/xml\r\n"));
}

TEST(MacSRHTTPRequest, TakesABodyOfSixteenMebibytesAndNoMore) {
  const WebServer server(ServerBlock("", ""));
  WriteDocument(server, "discovery", std::string(kBodyBound, 'x'));
  MacSRHTTPRequest request(URL(server, "/discovery"));
  ASSERT_TRUE(request.SendHTTPRequest(L""));
  EXPECT_EQ(request.GetBody().size(), kBodyBound);
  std::filesystem::resize_file(server.Document("discovery"), kBodyBound + 1);
  ExpectNoResponse(request);
}

TEST(MacSRHTTPRequest, EndsAnEndlessBodyWhateverTheStatus) {
  for (const std::string status : {"200 OK", "206 Partial Content", "302 Found\r\nLocation: /new",
                                   "401 Unauthorized", "404 Not Found", "503 Busy"}) {
    for (const std::string kind : {"Content-Length: 1000000000000\r\n", "Transfer-Encoding: chunked\r\n"}) {
      EndlessServer server("HTTP/1.1 " + status + "\r\n" + kind + "\r\n",
                           kind.starts_with("T") ? "10\r\n0123456789abcdef\r\n" : "0123456789abcdef");
      MacSRHTTPRequest request(server.Address() + L"/discovery");
      EXPECT_FALSE(request.SendHTTPRequest(L"")) << status;
      EXPECT_EQ(request.GetStatus(), status >= "4" ? std::stoi(status) : 0) << status;
      EXPECT_EQ(request.GetBody(), L"");
      EXPECT_LT(server.Sent(), 4 * kBodyBound) << status;
    }
  }
}

TEST(MacSRHTTPRequest, EndsEndlessHeaders) {
  for (const std::string beginning : {"HTTP/1.1 200 OK\r\n", "HTTP/1.1 401 Unauthorized\r\n"}) {
    EndlessServer server(beginning, "WWW-Authenticate: Negotiate\r\n");
    MacSRHTTPRequest request(server.Address() + L"/discovery");
    ExpectNoResponse(request);
    EXPECT_LT(server.Sent(), kBodyBound);
  }
}

TEST(MacSRHTTPRequest, EndsAnEndlessHeaderLine) {
  EndlessServer server("HTTP/1.1 401 Unauthorized\r\nX-Line: ", "x");
  MacSRHTTPRequest request(server.Address() + L"/discovery");
  ExpectNoResponse(request);
}

TEST(MacSRHTTPRequest, EndsEndlessInterimAnswers) {
  EndlessServer server("", "HTTP/1.1 103 Early Hints\r\nLink: </style.css>\r\n\r\n");
  MacSRHTTPRequest request(server.Address() + L"/discovery");
  ExpectNoResponse(request);
  EXPECT_LT(server.Sent(), kBodyBound);
}

TEST(MacSRHTTPRequest, DoesNotWaitForAHeaderForEver) {
  const RawServer server([] {});
  MacSRHTTPRequest request(server.Address() + L"/discovery", {.toFirstHeader = milliseconds(50)});
  ExpectNoResponse(request);
}

TEST(MacSRHTTPRequest, HasALimitForAllThatFollowsTheFirstHeader) {
  const std::uint64_t endless = std::uint64_t{1} << 60;
  const Transfer::TransferLimits limits{
      .afterFirstHeader = milliseconds(50), .mostBodyBytes = endless, .mostHeaderBytes = endless};
  for (const std::string beginning : {"HTTP/1.1 302 Found\r\nLocation: /new\r\n\r\n", ""}) {
    EndlessServer server(beginning, "HTTP/1.1 103 Early Hints\r\n\r\n");
    MacSRHTTPRequest request(server.Address() + L"/discovery", limits);
    ExpectNoResponse(request);
  }
}

TEST(MacSRHTTPRequest, EndsABodyThatComesTooSlowly) {
  EndlessServer server("HTTP/1.1 200 OK\r\n\r\n", "x");
  const std::uint64_t endless = std::uint64_t{1} << 60;
  MacSRHTTPRequest request(
      server.Address() + L"/discovery",
      {.bodyWindow = milliseconds(50), .leastBytesInWindow = endless, .mostBodyBytes = endless});
  ExpectNoResponse(request);
}

TEST(MacSRHTTPRequest, MeasuresNoBodyWhileItWaitsForTheNextHeader) {
  const milliseconds window(50);
  for (const std::string interim : {"", "HTTP/1.1 103 Early Hints\r\n\r\n"}) {
    const LoopbackListener slow;
    std::thread slowServer([&slow, &window, &interim] {
      const Files::FileDescriptor connection(::accept(slow.socket.Get(), nullptr, nullptr));
      ::send(connection.Get(), interim.data(), interim.size(), MSG_NOSIGNAL);
      std::this_thread::sleep_for(4 * window);
      ::send(connection.Get(), kEmptyAnswer, std::string_view(kEmptyAnswer).size(), MSG_NOSIGNAL);
    });
    const RawServer server({"HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" + std::to_string(slow.port) +
                            "/\r\nContent-Length: 0\r\n\r\n"});
    MacSRHTTPRequest request(server.Address() + L"/discovery", {.bodyWindow = window});
    EXPECT_TRUE(request.SendHTTPRequest(L""));
    slowServer.join();
  }
}

TEST(MacSRHTTPRequest, GivesTheHeaderLinesOfA401WhoseBodyIsLargerThanADocumentMayBe) {
  const std::string body(kBodyBound + 1024 * 1024, 'x');
  const std::string header =
      "WWW-Authenticate: Negotiate\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  const RawServer server({"HTTP/1.1 401 Unauthorized\r\n" + header + "\r\n" + body});
  MacSRHTTPRequest request(server.Address() + L"/discovery");
  EXPECT_FALSE(request.SendHTTPRequest(L""));
  EXPECT_EQ(request.GetStatus(), 401);
  EXPECT_EQ(request.GetRawHeader(), util::widen(header));
  EXPECT_EQ(request.GetBody(), L"");
}

TEST(MacSRHTTPRequest, GivesTheHeaderLinesOfA401WhoseBodyBreaksOff) {
  const std::string header = "WWW-Authenticate: Negotiate\r\nContent-Length: 100\r\n";
  const RawServer server({"HTTP/1.1 401 Unauthorized\r\n" + header + "\r\nrefused"});
  MacSRHTTPRequest request(server.Address() + L"/discovery");
  EXPECT_FALSE(request.SendHTTPRequest(L""));
  EXPECT_EQ(request.GetStatus(), 401);
  EXPECT_EQ(request.GetRawHeader(), util::widen(header));
}

TEST(MacSRHTTPRequest, HasNoStatusForARedirectToNobody) {
  const std::string nobody = std::to_string(LoopbackListener().port);
  const RawServer server(
      {"HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" + nobody + "/\r\nContent-Length: 0\r\n\r\n"});
  MacSRHTTPRequest request(server.Address() + L"/discovery");
  ExpectNoResponse(request);
}

TEST(MacSRHTTPRequest, TakesNoStatusFromATransferThatBrokeOff) {
  const RawServer server({"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<Services/>"});
  MacSRHTTPRequest request(server.Address() + L"/discovery");
  ExpectNoResponse(request);
}

TEST(MacSRHTTPRequest, HasNoStatusWhenNobodyListens) {
  const TraceCapture trace;
  const std::uint16_t port = LoopbackListener().port;
  MacSRHTTPRequest request(L"http://127.0.0.1:" + std::to_wstring(port) + L"/discovery");
  ExpectNoResponse(request);
  EXPECT_THAT(trace.Text(), HasSubstr("Retrieving discovery document failed"));
}

TEST(MacSRHTTPRequest, ReportsAnAddressThatIsNoURL) {
  const TraceCapture trace;
  MacSRHTTPRequest request(L"http://two words/discovery");
  EXPECT_FALSE(request.SendHTTPRequest(L""));
  const std::string log = trace.Text();
  const std::size_t reason =
      log.find("The URL passed to SendHTTPRequest was malformed (URL = http://two words/discovery)\n");
  ASSERT_NE(reason, std::string::npos);
  EXPECT_NE(log.find("Retrieving discovery document failed\n", reason), std::string::npos);
}

TEST(MacSRHTTPRequest, LogsFailuresAtLevelTwo) {
  const LevelCapture trace;
  const std::uint16_t port = LoopbackListener().port;
  MacSRHTTPRequest malformed(L"http://two words/discovery");
  EXPECT_FALSE(malformed.SendHTTPRequest(L""));
  MacSRHTTPRequest unanswered(L"http://127.0.0.1:" + std::to_wstring(port) + L"/discovery");
  EXPECT_FALSE(unanswered.SendHTTPRequest(L""));
  EXPECT_THAT(trace.Levels(), ElementsAre(2));
}

TEST(MacSRHTTPRequest, ReachesAHostWhoseNameIsNotASCII) {
  const RawServer server({kEmptyAnswer});
  const std::string port = std::to_string(server.Port());
  MacSRHTTPRequest request(util::widen("http://m\xC3\xBCnchen.localhost:" + port + "/discovery"));
  EXPECT_TRUE(request.SendHTTPRequest(L""));
  EXPECT_THAT(server.Requests(),
              ElementsAre(HasSubstr("\r\nHost: xn--mnchen-3ya.localhost:" + port + "\r\n")));
}

TEST(MacSRHTTPRequest, NamesAHostWhoseNameIsNotASCIIBehindItsRedirectAsBefore) {
  const RawServer server(
      {"HTTP/1.1 302 Found\r\nLocation: /new?a\r\nContent-Length: 0\r\n\r\n", kEmptyAnswer});
  const std::wstring address = L"http://m\u00FCnchen.localhost:" + std::to_wstring(server.Port());
  MacSRHTTPRequest request(address + L"/old");
  EXPECT_TRUE(request.SendHTTPRequest(L""));
  EXPECT_EQ(request.GetEffectiveURL(), address + L"/new?a");
}

TEST(MacSRHTTPRequest, TakesAHostNameThatHasNoASCIIFormForNoURL) {
  const TraceCapture trace;
  MacSRHTTPRequest request(L"http://" + std::wstring(64, L'ü') + L".localhost/discovery");
  ExpectNoResponse(request);
  EXPECT_THAT(trace.Text(), HasSubstr("The URL passed to SendHTTPRequest was malformed"));
}

TEST(MacSRHTTPRequest, ContactsNobodyForAnAddressThatIsReadAsAnotherServers) {
  const RawServer server({kEmptyAnswer});
  const std::string port = std::to_string(server.Port());
  for (const std::string& address :
       {"http://someone:secret@127.0.0.1:" + port + "/discovery",
        "http://bank.example%2Fstores@127.0.0.1:" + port + "/discovery",
        "http://0x7f.1:" + port + "/discovery", "http://127.0.0.1:0" + port + "/discovery",
        "http://127.0.0.1ï¼" + port + "/discovery",
        "http://bank.exampleï¼ localhost:" + port + "/discovery"}) {
    const TraceCapture trace;
    MacSRHTTPRequest request(util::widen(address));
    ExpectNoResponse(request);
    EXPECT_THAT(trace.Text(), HasSubstr("The URL passed to SendHTTPRequest was malformed (URL = http://"));
    EXPECT_THAT(trace.Text(), HasSubstr("Retrieving discovery document failed\n"));
  }
  EXPECT_THAT(server.Requests(), IsEmpty());
}

TEST(MacSRHTTPRequest, FollowsNoRedirectThatNamesAUser) {
  const RawServer other({kEmptyAnswer});
  const RawServer server({"HTTP/1.1 302 Found\r\nLocation: http://someone:secret@127.0.0.1:" +
                          std::to_string(other.Port()) + "/\r\nContent-Length: 0\r\n\r\n"});
  MacSRHTTPRequest request(server.Address() + L"/discovery");
  ExpectNoResponse(request);
  EXPECT_THAT(other.Requests(), IsEmpty());
}

TEST(MacSRHTTPRequest, RequestsTheAddressAsItStands) {
  const RawServer server({kEmptyAnswer});
  MacSRHTTPRequest request(server.Address() + L"/a/../b/./c d/é?x y=1+2&z=%2f");
  EXPECT_TRUE(request.SendHTTPRequest(L""));
  EXPECT_THAT(server.Requests(),
              ElementsAre(StartsWith("GET /a/../b/./c%20d/%c3%a9?x%20y=1+2&z=%2f HTTP/1.1\r\n")));
}

TEST(MacSRHTTPRequest, RequestsThePlaceholderPageLikeAnyOther) {
  const RawServer server({kEmptyAnswer});
  MacSRHTTPRequest request(server.Address());
  EXPECT_TRUE(request.SendHTTPRequest(L""));
  EXPECT_THAT(server.Requests(), ElementsAre(StartsWith("GET /No%20Page HTTP/1.1\r\n")));
}

TEST(MacSRHTTPRequest, ForgetsTheLastSendBeforeTheNext) {
  const RawServer server({"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc",
                          "HTTP/1.1 404 Gone\r\nX-Reason: gone\r\nContent-Length: 3\r\n\r\nxyz",
                          "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\ndef"});
  MacSRHTTPRequest request(server.Address() + L"/discovery");
  EXPECT_TRUE(request.SendHTTPRequest(L""));
  EXPECT_FALSE(request.SendHTTPRequest(L""));
  EXPECT_EQ(request.GetBody(), L"");
  EXPECT_EQ(request.GetStatus(), 404);
  EXPECT_TRUE(request.SendHTTPRequest(L""));
  EXPECT_EQ(request.GetBody(), L"def");
  EXPECT_EQ(request.GetRawHeader(), L"");
}

TEST(MacSRHTTPRequest, TrustsServersOfTheSystemStoreOnly) {
  const WebServer trusted(TrustedAuthority().TlsServerBlock("good", "location / { return 200 secret; }"));
  MacSRHTTPRequest toTrusted(URL(trusted, "/discovery", "https"));
  EXPECT_TRUE(toTrusted.SendHTTPRequest(L""));
  EXPECT_EQ(toTrusted.GetBody(), L"secret");
  for (const char* certificate : {"unknown-issuer", "expired", "wrong-host"}) {
    const WebServer untrusted(TrustedAuthority().TlsServerBlock(certificate, "location / { return 200 x; }"));
    MacSRHTTPRequest toUntrusted(URL(untrusted, "/discovery", "https"));
    ExpectNoResponse(toUntrusted);
  }
}

// A resumed session would bring no chain to be trusted.
TEST(MacSRHTTPRequest, FollowsARedirectOverAnotherConnectionToTheSameServer) {
  for (const char* protocol : {"TLSv1.2", "TLSv1.3"}) {
    const WebServer server(TrustedAuthority().TlsServerBlock(
        "good",
        "keepalive_timeout 0; ssl_session_cache builtin; location = /old { return 302 /new; } "
        "location = /new { return 200 moved; } ssl_protocols " +
            std::string(protocol) + ";"));
    MacSRHTTPRequest request(URL(server, "/old", "https"));
    EXPECT_TRUE(request.SendHTTPRequest(L"")) << protocol;
  }
}

// The trusted server's log of requests shows that there would be an entry.
TEST(MacSRHTTPRequest, SendsNothingToAServerThatAStapledAnswerCallsRevoked) {
  for (const char* certificate : {"good", "revoked"}) {
    const std::string answer = TrustedAuthority().File(std::string(certificate) + ".ocsp").string();
    const WebServer server(TrustedAuthority().TlsServerBlock(
        certificate, "ssl_stapling on; ssl_stapling_file " + answer +
                         "; access_log @DOCUMENTS@/requests; location / { return 200 secret; }"));
    const WebServer redirecting(
        ServerBlock("", "location / { return 302 " + server.Address("https") + "/new; }"));
    const bool isGood = std::string(certificate) == "good";
    MacSRHTTPRequest request(URL(server, "/discovery", "https"));
    EXPECT_EQ(request.SendHTTPRequest(L"Authorization: Basic eA==\r\n"), isGood);
    EXPECT_EQ(request.GetStatus(), isGood ? 200 : 0);
    MacSRHTTPRequest redirected(URL(redirecting, "/discovery"));
    EXPECT_EQ(redirected.SendHTTPRequest(L""), isGood);
    EXPECT_EQ(std::filesystem::file_size(server.Document("requests")) > 0, isGood);
  }
}

TEST(MacSRHTTPRequest, UsesTheProxyOfTheEnvironment) {
  const RawServer proxy({"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"});
  const EnvironmentVariable variable("http_proxy", util::narrow(proxy.Address()));
  MacSRHTTPRequest request(L"http://stores.example/discovery");
  EXPECT_TRUE(request.SendHTTPRequest(L""));
  EXPECT_THAT(proxy.Requests(), ElementsAre(StartsWith("GET http://stores.example/discovery HTTP/1.1\r\n")));
}

TEST(MacSRHTTPRequest, ShowsAProxyOnTheWayToTheServerNoneOfTheServersLines) {
  const RawServer proxy(
      {"HTTP/1.1 407 Proxy Authentication Required\r\n"
       "Proxy-Authenticate: Basic realm=\"Proxy\"\r\nContent-Length: 0\r\n\r\n"});
  const EnvironmentVariable variable("https_proxy", util::narrow(proxy.Address()));
  MacSRHTTPRequest request(L"https://stores.example/discovery");
  EXPECT_FALSE(request.SendHTTPRequest(L"Authorization: Basic eA==\r\n"));
  EXPECT_EQ(request.GetStatus(), 0);
  EXPECT_THAT(proxy.Requests(), ElementsAre(AllOf(StartsWith("CONNECT stores.example:443 HTTP/1.1\r\n"),
                                                  Not(HasSubstr("Authorization")))));
}

TEST(MacSRHTTPRequest, LogsOnAtAProxyOnlyAsTheUsersOwnVariableSays) {
  const RawServer proxy({"HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n"});
  const std::string address = "http://user:own@127.0.0.1:" + std::to_string(proxy.Port());
  const EnvironmentVariable variable("https_proxy", address);
  MacSRHTTPRequest request(L"https://stores.example/discovery");
  EXPECT_FALSE(request.SendHTTPRequest(L"Authorization: Basic eA==\r\n"));
  EXPECT_THAT(proxy.Requests(),
              ElementsAre(AllOf(HasSubstr("\r\nProxy-Authorization: Basic dXNlcjpvd24=\r\n"),
                                Not(HasSubstr("eA==")))));
}

TEST(MacSRHTTPRequestFactory, RegistersItselfAndMakesRequests) {
  MacSRHTTPRequestFactory::Init();
  SRHTTPRequestFactory* const registered = SRHTTPRequestFactory::c_Instance;
  ASSERT_NE(registered, nullptr);
  MacSRHTTPRequestFactory::Init();
  EXPECT_EQ(SRHTTPRequestFactory::c_Instance, registered);
  const auto request = registered->Create(L"http://stores.example/discovery");
  EXPECT_NE(dynamic_cast<MacSRHTTPRequest*>(request.get()), nullptr);
  EXPECT_EQ(request->GetStatus(), 0);
}

}  // namespace

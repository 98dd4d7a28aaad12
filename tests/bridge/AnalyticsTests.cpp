#include "bridge/analytics/Client.h"
#include "bridge/analytics/Scrambled.h"
#include "tests/support/Rendezvous.h"
#include "tests/support/bridge/FakeEffect.h"

#include <future>

namespace {

using namespace Testing;
using namespace testing;
using namespace Analytics;

/// Answers requests on the loopback address with the status that their path names. "/302" leads to "/200".
class Server {
public:
    Server() {
        EXPECT_TRUE(listener.createListener(0, "127.0.0.1"));
        port = listener.getBoundPort();
        thread = std::jthread([this](const std::stop_token& stop) {
            while (!stop.stop_requested())
                if (listener.waitUntilReady(true, 10) == 1)
                    serve(*std::unique_ptr<juce::StreamingSocket>(listener.waitForNextConnection()));
        });
    }

    std::string address(int status) const {
        return "http://127.0.0.1:" + std::to_string(port) + '/' + std::to_string(status);
    }

    /// Stops serving.
    std::vector<juce::String> takeRequests() {
        thread = {};
        return std::move(requests);
    }

    std::atomic<int> servedCount = 0;

private:
    static juce::String readRequest(juce::StreamingSocket& socket) {
        std::string head;
        for (char byte = 0; !head.ends_with("\r\n\r\n") && socket.read(&byte, 1, true) == 1;)
            head += byte;
        const int size = juce::String(head).fromFirstOccurrenceOf("content-length:", false, true).getIntValue();
        std::string body(size, '\0');
        socket.read(body.data(), size, true);
        return head + body;
    }

    void serve(juce::StreamingSocket& socket) {
        const juce::String& request = requests.emplace_back(readRequest(socket));
        const std::string status = request.fromFirstOccurrenceOf("/", false, false).substring(0, 3).toStdString();
        const std::string reply =
            "HTTP/1.1 " + status + " X\r\nContent-Length: 0\r\nLocation: /200\r\nConnection: close\r\n\r\n";
        socket.write(reply.data(), static_cast<int>(reply.size()));
        ++servedCount;
    }

    juce::StreamingSocket listener;
    int port = 0;
    std::vector<juce::String> requests;
    std::jthread thread;
};

std::string keysOf(const juce::var& object) {
    juce::StringArray keys;
    for (const auto& member : object.getDynamicObject()->getProperties())
        keys.add(member.name.toString());
    return keys.joinIntoString(" ").toStdString();
}

using UsageReports = Bridged;

TEST_F(UsageReports, TellOfTheStartAndTheEndOfAnInstance) {
    using Processor = juce::AudioProcessor;
    for (const auto& [type, name] :
         {std::pair(Processor::wrapperType_VST3, "VST3"), {Processor::wrapperType_AAX, "AAX"}}) {
        Server server;
        Processor::setTypeOfNextNewPlugin(type);
        start(512, {server.address(200), "key"});
        Processor::setTypeOfNextNewPlugin(Processor::wrapperType_Undefined);
        EXPECT_TRUE(runUntil([&] { return server.servedCount == 3; }));
        bridge.reset();

        std::vector<juce::var> bodies;
        std::vector<juce::String> events;
        for (const juce::String& request : server.takeRequests()) {
            EXPECT_THAT(request.toStdString(), AllOf(StartsWith("POST "), HasSubstr("Content-Type: application/json"),
                                                     HasSubstr("{\n    \"api_key\": \"key\",\n")));
            bodies.push_back(juce::JSON::parse(request.fromFirstOccurrenceOf("\r\n\r\n", false, false)));
            events.push_back(bodies.back()["event"]);
        }
        ASSERT_THAT(events,
                    ElementsAre("session.started", "session.software_info", "session.platform_info", "session.ended"));
        EXPECT_EQ(keysOf(bodies[0]), "api_key distinct_id event properties");
        EXPECT_EQ(keysOf(bodies[0]["properties"]),
                  "$lib $session_id application application_sku application_version build_type device device_code "
                  "msecs_since_last_event namespace platform platform_verion");
        EXPECT_EQ(bodies[0]["distinct_id"].toString().length(), 36);
        EXPECT_EQ(bodies[1]["properties"]["wrapper_type"].toString(), name);
        EXPECT_EQ(bodies[2]["properties"].getDynamicObject()->getProperties().size(), 12 + 14);
    }
}

TEST_F(UsageReports, NeedBothSettings) {
    Server server;
    juce::PropertySet settings;
    for (const Service& service : {Service{server.address(200), ""}, Service{"", "key"}})
        PostHog::Client(settings, {}, service);
    EXPECT_THAT(server.takeRequests(), IsEmpty());
    EXPECT_EQ(settings.getAllProperties().size(), 0);
}

TEST_F(UsageReports, CountOnlyASuccessAsDelivered) {
    const Server server;
    JuceHttpSession http;
    for (const int status : {204, 302, 404, 500})
        EXPECT_EQ(http.post(server.address(status), "", "{}"), status < 400) << status;
    http.cancel();
    EXPECT_FALSE(http.post(server.address(200), "", "{}"));
}

TEST(UserIdentityStorage, StoresANewIdOnlyWhereThereWasNone) {
    constexpr const char* kKey = "AnalyticsSettings.PostHog.opaqueId";
    juce::PropertySet settings;
    const std::string first = PostHog::UserIdentityStorage(settings).opaqueId;
    EXPECT_EQ(PostHog::UserIdentityStorage(settings).opaqueId, first);

    settings.setValue(kKey, "");
    PostHog::UserIdentityStorage fresh(settings);
    EXPECT_THAT(fresh.opaqueId, AllOf(SizeIs(36), Ne(first)));
    EXPECT_EQ(settings.getValue(kKey), "");
    fresh.save();
    EXPECT_EQ(settings.getAllProperties().size(), 3);
}

TEST(ScrambledText, IsWhollyRebuiltAtRunTimeAndIsNowhereInTheProgram) {
    static constexpr Scrambled kKey("phc_Qx7vR2mZk9LwT4yB8nJdG5sH");
    static constexpr Scrambled kNothing("");
    const std::string key = kKey.text();
    // Written backwards here, so that no part of the key stands in the program as it is.
    const std::string_view backwards = "Hs5GdJn8By4TwL9kZm2Rv7xQ_chp";
    EXPECT_EQ(key, std::string(backwards.rbegin(), backwards.rend()));
    EXPECT_EQ(kNothing.text(), "");

    juce::MemoryBlock program;
    ASSERT_TRUE(juce::File::getSpecialLocation(juce::File::currentExecutableFile).loadFileAsData(program));
    const std::string_view bytes(static_cast<const char*>(program.getData()), program.getSize());
    constexpr std::size_t kPiece = 6;
    for (std::size_t start = 0; start + kPiece <= key.size(); ++start)
        EXPECT_EQ(bytes.find(key.substr(start, kPiece)), std::string_view::npos) << key.substr(start, kPiece);
}

/// Each request waits for a permit, or for the session to cancel it.
struct ReportingThreads : testing::Test, MessageThread, HttpSession {
    bool send(const juce::URL& url, const std::string&) override {
        requestsBegun.release();
        permits.acquire();
        bodies.push_back(juce::JSON::parse(url.getPostData()));
        if (bodies.size() == expectedCount)
            allSent.set_value();
        return !isCancelled && failures-- <= 0;
    }

    void cancel() override {
        isCancelled = true;
        permits.release(1000);
    }

    /// Lets this many requests through, then ends the session.
    void deliver(std::size_t count) {
        expectedCount = count;
        permits.release(1000);
        allSent.get_future().wait();
        session.reset();
    }

    juce::String property(std::size_t event, const char* key) const { return bodies.at(event)["properties"][key]; }

    Testing::Semaphore requestsBegun;
    Testing::Semaphore permits;
    std::atomic<bool> isCancelled = false;
    int failures = 0;
    std::size_t expectedCount = 0;
    std::promise<void> allSent;
    std::vector<juce::var> bodies;
    PostHog::UserIdentity identity;
    std::optional<PostHog::Session> session{std::in_place, Service{"http://127.0.0.1", "key"}, Properties{}, identity,
                                            *this};
};

TEST_F(ReportingThreads, RetriesInOrderAndDropsWhatDoesNotFit) {
    failures = 1;
    session->logEvent({"0"});
    requestsBegun.acquire();
    for (int number = 1; number < 120; ++number)
        session->logEvent({std::to_string(number)});
    deliver(101);
    ASSERT_THAT(bodies, SizeIs(101));
    for (int index = 0; index < 101; ++index)
        EXPECT_EQ(bodies[index]["event"].toString().getIntValue(), std::max(index - 1, 0));
}

TEST_F(ReportingThreads, ReportsErrorsModesAndUsers) {
    session->logError("bad \xFF", true);
    for (const char* mode : {"Edit", "No Mode", "", "Play"}) {
        session->getEngineMode() = mode;
        session->getEngineMode().getValueSource().sendChangeMessage(true);
    }
    session->resetIdentity();
    const std::string anonymousId = session->getAnonymousId();
    session->identify("ann", "ann@example.org");
    deliver(6);

    ASSERT_THAT(bodies, SizeIs(6));
    EXPECT_EQ(property(0, "isFatal"), "true");
    EXPECT_EQ(property(3, "previous_mode"), "Edit");
    EXPECT_EQ(property(4, "$current_url"), "Play");
    EXPECT_THAT(property(5, "$anon_distinct_id").toStdString(), AllOf(SizeIs(36), anonymousId));
    EXPECT_EQ(bodies[1]["distinct_id"].toString(), "ann");
}

TEST_F(ReportingThreads, GivesEachQueuedEventASecondToGetOutAtTheEnd) {
    for (const char* name : {"0", "1", "2"})
        session->logEvent({name});
    requestsBegun.acquire();
    std::jthread slowNetwork([this] {
        for (int count = 0; count < 3; ++count) {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            permits.release();
        }
    });
    session.reset();
    EXPECT_FALSE(isCancelled);
    EXPECT_THAT(bodies, SizeIs(3));
}

TEST_F(ReportingThreads, CancelsARequestThatHangs) {
    session->logSessionState(false);
    session.reset();
    EXPECT_TRUE(isCancelled);
}

} // namespace

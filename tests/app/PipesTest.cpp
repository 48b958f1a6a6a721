// The pipe client against an in-process recording server: properties,
// connecting, messages whole and in order, the server's end, and stopping
// the worker from every state without a lock-up or a use after free.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "PipeRecorder.h"
#include "PipeTestUtil.h"
#include "app/Pipes.h"
#include "platform/sys/SeqPacketSocket.h"
#include "platform/gui/Forms.h"
#include "platform/sys/SeqPacketSocket.h"

using namespace app;
using pipetest::CountingDispatcher;
using pipetest::EventLog;

namespace {

// Fixture for the client tests. Members are destroyed in reverse order, so the client, which keeps
// a pointer to Dispatcher, is freed before Dispatcher. Runtime keeps XDG_RUNTIME_DIR set for the
// whole test.
class PipeClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        // With a null owner, only the unique_ptr frees the client. Its notices go to the test's
        // Dispatcher, so the test thread decides when they run.
        Client = std::make_unique<TPipeClient>(nullptr, &Dispatcher);
        Client->SetPipeName("TE");
        // Events reach Log only when the test runs the dispatcher, for example through Until.
        // Until then every vector stays empty.
        Log.Attach(*Client);
    }

    // Listens on the runtime folder's "TE", the same path the client builds from its pipe name.
    // EXPECT is used because gtest's ASSERT needs a void function. A failed listen is reported,
    // and the test then fails again at Connect.
    std::unique_ptr<tepeer::TPipeRecorder> StartServer()
    {
        auto server = std::make_unique<tepeer::TPipeRecorder>(Runtime.Path("TE"));
        EXPECT_TRUE(server->Listening()) << server->ListenError();
        return server;
    }

    // Runs posted notices on the test thread while polling done, for at most ms milliseconds. The
    // 60000 default only bounds the wait on a slow machine.
    bool Until(const std::function<bool()>& done, int ms = 60000) { return Dispatcher.ProcessUntil(done, ms); }

    pipetest::ScopedRuntimeDir Runtime;
    CountingDispatcher Dispatcher;
    std::unique_ptr<TPipeClient> Client;
    EventLog Log;
};

// The numbers make every message distinct, so a lost or swapped one shows up. The bodies vary in
// length: Message(3) holds 3 x's and Message(100) holds 100 % 97 = 3.
std::string Message(int i)
{
    return "<m n=\"" + std::to_string(i) + "\">" + std::string(static_cast<size_t>(i % 97), 'x') + "</m>";
}

// Returns the EPipeException text, or "" when fn does not throw. Any other exception escapes and
// fails the test.
std::string ErrorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const EPipeException& e) {
        return e.Message();
    }
    return "";
}

} // namespace

TEST_F(PipeClientTest, PipeNamesAreCheckedAndPropertiesLockedWhileConnected)
{
    TPipeClient fresh(nullptr, &Dispatcher);
    // Defaults of a client that has never connected: pipe -1 and not connected.
    EXPECT_EQ(fresh.PipeName(), "PipeServer");
    EXPECT_EQ(fresh.ServerName(), "");
    EXPECT_FALSE(fresh.Connected());
    EXPECT_EQ(fresh.Pipe(), -1);

    const std::string n63(63, 'p');
    EXPECT_EQ(ErrorOf([&] { fresh.SetPipeName(n63); }), "");
    EXPECT_EQ(fresh.PipeName(), n63);
    for (const std::string& bad : {std::string(64, 'p'), std::string(), std::string("a\\b"), std::string("a/b")}) {
        EXPECT_EQ(ErrorOf([&] { fresh.SetPipeName(bad); }), "Invalid pipe name specified!") << bad;
        EXPECT_EQ(fresh.PipeName(), n63);
    }
    // Characters count, not bytes: 63 two-byte letters are a valid name.
    std::string wide;
    // These 63 two-byte letters make 126 bytes and still pass. So the 63 limit counts characters,
    // not bytes.
    for (int i = 0; i < 63; ++i) wide += "\xC3\xA9";
    EXPECT_EQ(ErrorOf([&] { fresh.SetPipeName(wide); }), "");

    auto server = StartServer();
    ASSERT_TRUE(Client->Connect(30000));
    // Once connected, both setters throw, and the pipe name stays "TE".
    EXPECT_EQ(ErrorOf([&] { Client->SetPipeName("Other"); }), "Cannot change property when client is connected!");
    EXPECT_EQ(ErrorOf([&] { Client->SetServerName("elsewhere"); }), "Cannot change property when client is connected!");
    EXPECT_EQ(Client->PipeName(), "TE");
}

TEST_F(PipeClientTest, AFullLengthPipeNameIsServed)
{
    const std::string n63(63, 'q');
    // The longest name still makes a usable socket path, because the runtime folder under /tmp is
    // short.
    tepeer::TPipeRecorder server(Runtime.Path(n63));
    ASSERT_TRUE(server.Listening()) << server.ListenError();
    Client->SetPipeName(n63);
    ASSERT_TRUE(Client->Connect(30000));
    const std::string m = "hello";
    ASSERT_TRUE(Client->Write(m.data(), m.size()));
    // Count grows on the server's thread. Until keeps the client's notices flowing while it waits.
    ASSERT_TRUE(Until([&] { return server.Count() >= 1; }));
    EXPECT_EQ(server.Messages()[0], m);
}

TEST_F(PipeClientTest, TheLocalComputerIsNamedByDotEmptyOrItsNameInAnyCase)
{
    // An empty server name, "." and the computer's own name all give the local runtime path.
    const std::string local = Runtime.Path("TE");
    EXPECT_EQ(Client->PipePath(), local);
    Client->SetServerName(".");
    EXPECT_EQ(Client->PipePath(), local);
    std::string host = sys::TSeqPacketSocket::ComputerName();
    ASSERT_FALSE(host.empty());
    // Each letter's case is flipped, so only a comparison that ignores case finds the host.
    for (auto& ch : host) ch = static_cast<char>(std::islower(static_cast<unsigned char>(ch)) ? std::toupper(ch) : std::tolower(ch));
    Client->SetServerName(host);
    EXPECT_EQ(Client->PipePath(), local);
    // Another computer's pipes are out of reach: no path, and Connect fails.
    Client->SetServerName("no-such-host-" + host);
    EXPECT_EQ(Client->PipePath(), "");
    auto server = StartServer();
    EXPECT_FALSE(Client->Connect(100));
}

TEST_F(PipeClientTest, ConnectFailsQuietlyAndAConnectedClientStaysAsItIs)
{
    // No server: false at once, no event, nothing raised.
    const auto start = std::chrono::steady_clock::now();
    // With nothing listening, Connect returns false long before its 60000 ms timeout. The 30 s
    // bound shows it does not wait for a server to appear.
    EXPECT_FALSE(Client->Connect(60000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_FALSE(Client->Connected());
    // Running the queue for 50 ms gives any stray error or disconnect notice a chance to arrive
    // before the checks.
    Dispatcher.WaitAndProcess(50);
    EXPECT_TRUE(Log.Errors.empty());
    EXPECT_TRUE(Log.Disconnects.empty());

    auto server = StartServer();
    ASSERT_TRUE(Client->Connect(30000));
    EXPECT_TRUE(Client->Connected());
    EXPECT_GE(Client->Pipe(), 0);
    // The server is made to accept first. A second Connect then returns true with the same pipe,
    // and 50 ms later the server still counts one connection, so no second socket was opened.
    ASSERT_TRUE(server->WaitForConnections(1, 60000));
    const int32_t pipe = Client->Pipe();
    EXPECT_TRUE(Client->Connect(30000));
    EXPECT_EQ(Client->Pipe(), pipe);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server->Connections(), 1);
}

TEST_F(PipeClientTest, AWriteWhileDisconnectedFailsAndQueuesNothing)
{
    const std::string m = "lost?";
    // A refused write leaves the queue and its data event untouched. Nothing stale is sent on a
    // later connection.
    EXPECT_FALSE(Client->Write(m.data(), m.size()));
    EXPECT_EQ(Client->WriteQueue().Count(), 0);
    EXPECT_FALSE(Client->WriteQueue().DataEvent().IsSet());

    // Nor after a connection has ended.
    auto server = StartServer();
    ASSERT_TRUE(Client->Connect(30000));
    // Disconnect(true) ends the connection before the write, which must then fail just as it did
    // before connecting.
    Client->Disconnect(true);
    EXPECT_FALSE(Client->Write(m.data(), m.size()));
    EXPECT_EQ(Client->WriteQueue().Count(), 0);
    EXPECT_EQ(server->Count(), 0u);
}

TEST_F(PipeClientTest, WritesArriveAsWholeMessagesInOrderEachReportedSent)
{
    auto server = StartServer();
    ASSERT_TRUE(Client->Connect(30000));
    // At 70000 bytes this message is larger than 65535. The server must still receive it as one
    // message, not in pieces.
    const std::string big(70000, 'b');
    const std::string sent[] = {"one", big, "three"};
    for (const auto& m : sent) ASSERT_TRUE(Client->Write(m.data(), m.size()));
    ASSERT_TRUE(Until([&] { return server->Count() >= 3; }));
    // Sent notices come through the dispatcher apart from the server's receipt, so both are waited
    // for.
    ASSERT_TRUE(Until([&] { return Log.Sent.size() == 3; }));
    const auto got = server->Messages();
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], sent[i]);
    // OnPipeSent reports each message's size in bytes, in write order.
    EXPECT_EQ(Log.Sent, (std::vector<uint32_t>{3, 70000, 5}));
    EXPECT_EQ(Client->WriteQueue().Count(), 0);
    EXPECT_FALSE(Client->WriteQueue().DataEvent().IsSet());
    EXPECT_TRUE(Log.Errors.empty());
}

// A message larger than the connection carries in one piece is refused by
// Write (the caller takes another way) and queues nothing; the connection
// stays usable.
TEST_F(PipeClientTest, AMessageTooLargeForTheConnectionIsRefusedByWrite)
{
    auto server = StartServer();
    ASSERT_TRUE(Client->Connect(30000));
    // The connected socket's largest message is the cap: limit + 1 bytes is refused, and exactly
    // limit bytes is accepted.
    const std::size_t limit = sys::TSeqPacketSocket::MaxMessageSize(Client->Pipe());
    // The limit must exceed 70000, or the big-message test above would not hold.
    ASSERT_GT(limit, 70000u);
    const std::string tooLarge(limit + 1, 'x'), largest(limit, 'y'), after = "after";
    EXPECT_FALSE(Client->Write(tooLarge.data(), tooLarge.size()));
    EXPECT_EQ(Client->WriteQueue().Count(), 0);
    ASSERT_TRUE(Client->Write(largest.data(), largest.size()));
    ASSERT_TRUE(Client->Write(after.data(), after.size()));
    ASSERT_TRUE(Until([&] { return Log.Sent.size() == 2; }, 60000)) << Log.Sent.size();
    ASSERT_TRUE(server->WaitForCount(2, 60000)) << server->Count();
    const auto got = server->Messages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].size(), limit);
    EXPECT_EQ(got[1], after);
    EXPECT_TRUE(Log.Errors.empty());
}

TEST_F(PipeClientTest, ABurstOfAThousandMessagesAllArrive)
{
    auto server = StartServer();
    ASSERT_TRUE(Client->Connect(30000));
    for (int i = 0; i < 1000; ++i) {
        const std::string m = Message(i);
        ASSERT_TRUE(Client->Write(m.data(), m.size()));
    }
    // Exactly 1000 are queued right after writing. The worker takes a message only through a
    // dequeue the dispatcher runs, and nothing runs the dispatcher until Until below.
    EXPECT_EQ(Client->WriteQueue().Count(), 1000);
    ASSERT_TRUE(Until([&] { return Log.Sent.size() == 1000; }, 30000)) << Log.Sent.size();
    ASSERT_TRUE(server->WaitForCount(1000, 60000)) << server->Count();
    const auto got = server->Messages();
    ASSERT_EQ(got.size(), 1000u);
    // ASSERT stops at the first mismatch and prints its index.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(got[i], Message(i)) << i;
    EXPECT_TRUE(Log.Errors.empty());
    EXPECT_TRUE(Log.Disconnects.empty());
}

TEST_F(PipeClientTest, MessagesFromTheServerArriveWholeInOrder)
{
    auto server = StartServer();
    ASSERT_TRUE(Client->Connect(30000));
    // The server must have accepted the client before it can send to it.
    ASSERT_TRUE(server->WaitForConnections(1, 60000));
    const std::string big(10000, 'r');
    ASSERT_TRUE(server->SendToClient("first"));
    ASSERT_TRUE(server->SendToClient(big));
    ASSERT_TRUE(Until([&] { return Log.Received.size() == 2; }));
    EXPECT_EQ(Log.Received[0], "first");
    EXPECT_EQ(Log.Received[1], big);
    // Each stream handed to OnPipeMessage starts at position 0, so a handler reads the message
    // from its start.
    EXPECT_EQ(Log.ReceivedPositions, (std::vector<int64_t>{0, 0}));
}

TEST_F(PipeClientTest, TheServerVanishingMidWriteGivesOneErrorAndOneDisconnect)
{
    auto server = StartServer();
    ASSERT_TRUE(Client->Connect(30000));
    // The pipe is saved now, because Pipe() becomes -1 once the connection ends.
    const uint32_t pipe = static_cast<uint32_t>(Client->Pipe());
    server->VanishAfter(10);
    for (int i = 0; i < 300; ++i) {
        const std::string m = Message(i);
        ASSERT_TRUE(Client->Write(m.data(), m.size()));
    }
    ASSERT_TRUE(Until([&] { return !Log.Disconnects.empty(); }));
    // Let any stray notice arrive before counting.
    Dispatcher.WaitAndProcess(100);
    // The failure gives exactly one EPIPE error and one disconnect, both naming the old pipe.
    EXPECT_EQ(Log.Errors, std::vector<int32_t>{EPIPE});
    EXPECT_EQ(Log.ErrorPipes, std::vector<uint32_t>{pipe});
    EXPECT_EQ(Log.Disconnects, std::vector<uint32_t>{pipe});
    EXPECT_FALSE(Client->Connected());
    EXPECT_EQ(Client->Pipe(), -1);
    EXPECT_TRUE(server->Vanished());
    const auto got = server->Messages();
    ASSERT_EQ(got.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], Message(i));

    // What was still queued goes out through the next connection.  How much
    // that is depends on how much the kernel took into the socket before the
    // server went (on a busy machine, at times everything), so it is not
    // pinned; a message written after reconnecting always comes last.
    const int left = Client->WriteQueue().Count();
    // The vanished server accepts no connection, so this Connect fails within 100 ms. A fresh
    // server then listens on the same path.
    EXPECT_FALSE(Client->Connect(100));
    server.reset();
    auto next = StartServer();
    ASSERT_TRUE(Client->Connect(30000));
    const std::string after = Message(300);
    ASSERT_TRUE(Client->Write(after.data(), after.size()));
    ASSERT_TRUE(Until([&] { return next->Count() >= static_cast<size_t>(left) + 1; })) << next->Count() << " of " << left + 1;
    // The last ones, in order, then the new one.
    const auto rest = next->Messages();
    ASSERT_EQ(rest.size(), static_cast<size_t>(left) + 1);
    // The leftovers are the last messages of the 300, in order. For example, left = 5 gives
    // Message(295) to Message(299), followed by Message(300).
    for (int k = 0; k < left; ++k) EXPECT_EQ(rest[k], Message(300 - left + k));
    EXPECT_EQ(rest[left], after);
}

TEST_F(PipeClientTest, DisconnectWithWaitingReportsTheEndOnceAndAtOnce)
{
    auto server = StartServer();
    ASSERT_TRUE(Client->Connect(30000));
    const uint32_t pipe = static_cast<uint32_t>(Client->Pipe());
    // With waiting, the disconnect is reported during the call itself, before any dispatcher run.
    Client->Disconnect(true);
    EXPECT_EQ(Log.Disconnects, std::vector<uint32_t>{pipe});
    EXPECT_FALSE(Client->Connected());
    EXPECT_EQ(Client->Pipe(), -1);
    // Processing afterwards adds no second report, and a repeated Disconnect adds none either.
    Dispatcher.WaitAndProcess(100);
    EXPECT_EQ(Log.Disconnects.size(), 1u);
    EXPECT_TRUE(Log.Errors.empty());
    Client->Disconnect(true);  // not connected: nothing
    EXPECT_EQ(Log.Disconnects.size(), 1u);
}

TEST_F(PipeClientTest, DisconnectWithoutWaitingReportsTheEndWhenTheWorkerHasGone)
{
    auto server = StartServer();
    ASSERT_TRUE(Client->Connect(30000));
    const uint32_t pipe = static_cast<uint32_t>(Client->Pipe());
    // Without waiting, the call returns at once. The report arrives through the dispatcher after
    // the worker ends, and only then is Pipe() -1.
    Client->Disconnect(false);
    EXPECT_FALSE(Client->Connected());
    EXPECT_TRUE(Log.Disconnects.empty());
    ASSERT_TRUE(Until([&] { return !Log.Disconnects.empty(); }));
    EXPECT_EQ(Log.Disconnects, std::vector<uint32_t>{pipe});
    EXPECT_EQ(Client->Pipe(), -1);
}

TEST_F(PipeClientTest, AnEarlierConnectionsEndLeavesANewConnectionAlone)
{
    auto server = StartServer();
    ASSERT_TRUE(Client->Connect(30000));
    // Reconnecting at once lets the old connection's late disconnect notice arrive while a new
    // connection exists.
    Client->Disconnect(false);
    ASSERT_TRUE(Client->Connect(30000));
    const int32_t pipe = Client->Pipe();
    // The old end is reported, but the client stays connected on the new pipe, and writes still
    // reach the server.
    ASSERT_TRUE(Until([&] { return !Log.Disconnects.empty(); }));
    EXPECT_TRUE(Client->Connected());
    EXPECT_EQ(Client->Pipe(), pipe);
    const std::string m = "still here";
    ASSERT_TRUE(Client->Write(m.data(), m.size()));
    ASSERT_TRUE(Until([&] { return server->Count() >= 1; }));
    EXPECT_EQ(server->Messages()[0], m);
}

// The GUI thread destroys the client while the worker waits for it to run
// the dequeue: the destruction must neither lock up nor leave the worker
// running, and the dequeue notice that runs later must find nothing.
TEST_F(PipeClientTest, DestroyingWhileTheWorkerWaitsForTheDequeueNeitherLocksUpNorLeaksTheWorker)
{
    // The test uses its own dispatcher and client, so nothing here touches the fixture's Log or
    // Dispatcher.
    auto server = StartServer();
    CountingDispatcher gui;
    auto client = std::make_unique<TPipeClient>(nullptr, &gui);
    client->SetPipeName("TE");
    bool disconnected = false;
    client->OnPipeDisconnect = [&](rtl::TObject*, uint32_t) { disconnected = true; };
    ASSERT_TRUE(client->Connect(30000));
    const std::string m = "never sent";
    ASSERT_TRUE(client->Write(m.data(), m.size()));
    // The worker has asked the GUI thread for the block; nobody answers.
    for (int i = 0; i < 6000 && gui.Posted.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(gui.Posted.load(), 1);

    // Destruction runs on another thread, so a lock-up shows as a timeout instead of hanging the
    // whole run.
    auto destroyed = std::async(std::launch::async, [&] { client.reset(); });
    ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "destruction locked up";
    // Notices of the stopped worker are still queued; running them now
    // touches nothing of the destroyed client.
    EXPECT_GE(gui.ProcessPosted(), 1);
    EXPECT_FALSE(disconnected);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server->Count(), 0u);
}

TEST_F(PipeClientTest, DestroyingDuringABurstStopsTheWorker)
{
    auto server = StartServer();
    ASSERT_TRUE(Client->Connect(30000));
    for (int i = 0; i < 500; ++i) {
        const std::string m = Message(i);
        ASSERT_TRUE(Client->Write(m.data(), m.size()));
    }
    // Serve some of the dequeues, then destroy in the middle of the burst.
    Until([&] { return Log.Sent.size() >= 50; });
    auto start = std::chrono::steady_clock::now();
    Client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // Notices posted before destruction are run. A second run 100 ms later must add no Sent, which
    // shows the worker has stopped.
    Dispatcher.ProcessPosted();
    const size_t sent = Log.Sent.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Dispatcher.ProcessPosted();
    EXPECT_EQ(Log.Sent.size(), sent);
    EXPECT_TRUE(Log.Disconnects.empty());
    // Fewer than 500 messages at the server shows destruction cut the burst short.
    EXPECT_LT(server->Count(), 500u);
}

TEST_F(PipeClientTest, AnOwnerFreesItsConnectedClient)
{
    auto server = StartServer();
    {
        // Leaving the block destroys the owner. The owner frees the client created with new while
        // it is still connected with a write pending.
        rtl::TComponent owner(nullptr);
        auto* client = new TPipeClient(&owner, &Dispatcher);
        client->SetPipeName("TE");
        ASSERT_TRUE(client->Connect(30000));
        const std::string m = "bye";
        ASSERT_TRUE(client->Write(m.data(), m.size()));
        ASSERT_TRUE(server->WaitForConnections(1, 60000));
    }
    // Runs notices left after the client was freed. The test passes if nothing crashes.
    Dispatcher.ProcessPosted();
    SUCCEED();
}

// In the program the notices travel through the application's message
// queue: the worker's dequeues and reports are handled by ProcessMessages.
TEST(PipeClientGui, NoticesArriveThroughTheApplicationsMessageQueue)
{
    pipetest::ScopedRuntimeDir runtime;
    gui::Application->Initialize();
    tepeer::TPipeRecorder server(runtime.Path("TE"));
    ASSERT_TRUE(server.Listening());
    // Without a dispatcher argument, the client uses GuiPipeDispatcher, as the next line checks.
    TPipeClient client(nullptr);
    EXPECT_EQ(client.Dispatcher(), GuiPipeDispatcher());
    client.SetPipeName("TE");
    std::vector<uint32_t> sent;
    client.OnPipeSent = [&](rtl::TObject*, uint32_t, uint32_t size) { sent.push_back(size); };
    ASSERT_TRUE(client.Connect(30000));
    for (const std::string m : {"a", "bb", "ccc"}) ASSERT_TRUE(client.Write(m.data(), m.size()));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The client reports a message sent once it is written; the server's
    // thread may store it a moment later.
    while ((sent.size() < 3 || server.Messages().size() < 3) && std::chrono::steady_clock::now() < end) {
        gui::Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The sizes 1, 2, 3 confirm each send was reported once, in write order.
    EXPECT_EQ(sent, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(server.Messages(), (std::vector<std::string>{"a", "bb", "ccc"}));
}

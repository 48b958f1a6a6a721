// Local stream sockets: bytes and open files between a client and the
// listener's peer, the failures of listening, connecting and sending, and
// waiting for input on several handles.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/sys/LocalSocket.h"

namespace local_socket_test {

namespace fs = std::filesystem;
using sys::TInputWatch;
using sys::TLocalListener;
using sys::TLocalSocket;

// A listener at a short path of its own, a client connected to it and the
// listener's peer of that client.
class LocalSocketTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        int error = 0;
        ASSERT_TRUE(Server.Listen(Path, 8, error)) << error;
        Client = TLocalSocket::Connect(Path);
        ASSERT_TRUE(Client.IsOpen());
        std::vector<TInputWatch> waiting{{Server.Handle()}};
        ASSERT_EQ(sys::WaitForInput(waiting, 30000), 1);
        Peer = Server.Accept();
        ASSERT_TRUE(Peer.IsOpen());
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Receives exactly size bytes, waiting for them.
    std::string ReceiveWaiting(std::size_t size, std::vector<int>* handles = nullptr)
    {
        std::string got;
        while (got.size() < size) {
            std::vector<TInputWatch> waiting{{Peer.Handle()}};
            if (sys::WaitForInput(waiting, 30000) != 1) break;
            std::string part(size - got.size(), '\0');
            int error = 0;
            const long n = Peer.Receive(part.data(), part.size(), error, handles);
            if (n <= 0) break;
            got.append(part, 0, static_cast<std::size_t>(n));
        }
        return got;
    }

    const std::string Dir = "/tmp/tecl-" + std::to_string(getpid());
    const std::string Path = Dir + "/s";
    TLocalListener Server;
    TLocalSocket Client;
    TLocalSocket Peer;
};

TEST_F(LocalSocketTest, BytesAndOpenFilesReachThePeer)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(Client.SendWithHandles("head", 4, {pipeEnds[1]}), 4);
    close(pipeEnds[1]);

    std::vector<int> handles;
    EXPECT_EQ(ReceiveWaiting(4, &handles), "head");
    ASSERT_EQ(handles.size(), 1u);
    EXPECT_EQ(fcntl(handles[0], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    // The file that came is the pipe's write end.
    ASSERT_EQ(write(handles[0], "x", 1), 1);
    close(handles[0]);
    char through = 0;
    EXPECT_EQ(read(pipeEnds[0], &through, 1), 1);
    EXPECT_EQ(through, 'x');
    close(pipeEnds[0]);

    // More than the socket's buffers hold: the sender waits for the reader.
    const std::string big(300000, 'b');
    bool sentAll = false;
    std::thread sender([&] { sentAll = Client.SendAll(big.data(), big.size()); });
    const std::string got = ReceiveWaiting(big.size());
    sender.join();
    EXPECT_EQ(got.size(), big.size());
    EXPECT_TRUE(got == big);
    EXPECT_TRUE(sentAll);

    // Nothing more waits; once the client has gone, the end shows.
    char none = 0;
    int error = 0;
    EXPECT_EQ(Peer.Receive(&none, 1, error), -1);
    EXPECT_EQ(error, EAGAIN);
    Client.Close();
    std::vector<TInputWatch> waiting{{Peer.Handle()}};
    ASSERT_EQ(sys::WaitForInput(waiting, 30000), 1);
    EXPECT_EQ(Peer.Receive(&none, 1, error), 0);
}

// A send to a peer that has gone fails instead of raising SIGPIPE (which
// would end this test program).
TEST_F(LocalSocketTest, ASendToAPeerThatWentFails)
{
    Peer.Close();
    const std::string data(1000, 'd');
    bool sent = true;
    for (int i = 0; i < 100 && sent; ++i) sent = Client.SendAll(data.data(), data.size());
    EXPECT_FALSE(sent);
    EXPECT_EQ(Client.SendWithHandles("h", 1, {0}), -1);
}

TEST_F(LocalSocketTest, ListeningConnectingAndAcceptingFailWithoutAServerOrAName)
{
    int error = 0;
    TLocalListener second;
    EXPECT_FALSE(second.Listen(Path, 8, error));
    EXPECT_EQ(error, EADDRINUSE);
    EXPECT_FALSE(second.IsListening());
    EXPECT_FALSE(second.Listen(Dir + "/" + std::string(200, 'n'), 8, error));
    EXPECT_EQ(error, ENAMETOOLONG);

    EXPECT_FALSE(TLocalSocket::Connect(Dir + "/nobody").IsOpen());
    EXPECT_FALSE(TLocalSocket::Connect(Dir + "/" + std::string(200, 'n')).IsOpen());
    // No second client waits: the accept answers at once.
    EXPECT_FALSE(Server.Accept().IsOpen());
}

TEST_F(LocalSocketTest, WaitingMarksOnlyTheHandlesWithInputAndEndsAtItsTime)
{
    std::vector<TInputWatch> watches{{Server.Handle()}, {Peer.Handle()}, {Client.Handle()}};
    EXPECT_EQ(sys::WaitForInput(watches, 20), 0);
    for (const TInputWatch& w : watches) EXPECT_FALSE(w.Ready);

    ASSERT_TRUE(Client.SendAll("p", 1));
    EXPECT_EQ(sys::WaitForInput(watches, 30000), 1);
    EXPECT_FALSE(watches[0].Ready);
    EXPECT_TRUE(watches[1].Ready);
    EXPECT_FALSE(watches[2].Ready);
}

// Moving a socket hands its handle over; the one moved from closes nothing.
TEST_F(LocalSocketTest, AMovedSocketKeepsTheConnection)
{
    TLocalSocket moved = std::move(Client);
    EXPECT_FALSE(Client.IsOpen());
    Client.Close();
    ASSERT_TRUE(moved.SendAll("m", 1));
    EXPECT_EQ(ReceiveWaiting(1), "m");
}

} // namespace local_socket_test

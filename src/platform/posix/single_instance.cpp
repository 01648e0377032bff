// The single-instance guard on a POSIX desktop. The first instance holds an exclusive lock on
// "<identifier>-sim" and listens on the Unix-domain socket "<identifier>-siw", both in the user's
// runtime folder. A second launch finds the lock taken, connects to the socket, sends its working
// directory and arguments (SecondLaunchMessage) and ends with exit code 0. The first instance
// handles messages on the UI thread through a watch on the GLib main context.
#include "platform/single_instance.h"

#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <list>
#include <thread>
#include <utility>

#include "base/fatal.h"
#include "base/ui_thread.h"
#include "platform/os_error.h"
#include "platform/posix/runtime_folder.h"
#include "platform/posix/second_launch_message.h"
#include "platform/posix/unique_fd.h"

namespace pennon::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A second launch looks for the first instance 40 times, 25 ms apart (about one second).
constexpr int search_looks = 40;
constexpr auto search_interval = 25ms;
// A second launch waits this long for the first instance to take and answer its message.
constexpr auto answer_wait = 10s;
// A connection that has not brought a whole message by then is dropped, so that a client that
// stalls holds nothing for long.
constexpr guint connection_timeout_ms = 10'000;
constexpr std::size_t read_chunk = 64 * 1024;

struct GuardPaths {
    std::string lock;
    std::string socket;
};

Result<GuardPaths> guard_paths(std::string_view identifier) {
    Result<std::string> folder = runtime_folder(identifier);
    if (!folder) return folder.error();
    const std::string prefix = *folder + "/" + std::string(identifier);
    GuardPaths paths{prefix + "-sim", prefix + "-siw"};
    if (paths.socket.size() >= sizeof(sockaddr_un::sun_path)) {
        return fail("the socket path " + paths.socket + " is too long");
    }
    return paths;
}

sockaddr_un socket_address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    return address;
}

UniqueFd new_socket() {
    return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

// A connection to whoever listens at `path`; an empty descriptor when nobody takes it (no socket
// file, a socket that nobody listens on any more, or a backlog that is full).
UniqueFd connect_to(const std::string& path) {
    UniqueFd connection = new_socket();
    if (!connection) return connection;
    const sockaddr_un address = socket_address(path);
    int result;
    do {
        result = ::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address),
                           sizeof(address));
    } while (result != 0 && errno == EINTR);
    if (result != 0) connection.reset();
    return connection;
}

// Waits for `events` on `fd` until `deadline`; false when the time ran out or the wait failed.
bool wait_for(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) return false;
        pollfd watched{fd, events, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

std::string current_directory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(buffer.find('\0'));
            return buffer;
        }
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
}

// The process's command line as it was started, argv[0] first.
std::vector<std::string> command_line_arguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> args;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        args.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return args;
}

// Sends this launch's SecondLaunchMessage and waits, at most `answer_wait` in all, for the
// answer; the outcome does not matter.
void send_second_launch(const UniqueFd& connection) {
    const Clock::time_point deadline = Clock::now() + answer_wait;
    const std::string frame = second_launch::encode_frame(
        second_launch::nul_separated_form,
        second_launch::encode_payload(current_directory(), command_line_arguments()));
    std::string_view unsent = frame;
    while (!unsent.empty()) {
        const ssize_t sent = ::send(connection.get(), unsent.data(), unsent.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            unsent.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && errno == EAGAIN) {
            if (!wait_for(connection.get(), POLLOUT, deadline)) return;
        } else {
            return;
        }
    }
    while (wait_for(connection.get(), POLLIN, deadline)) {
        char answer;
        const ssize_t received = ::recv(connection.get(), &answer, 1, 0);
        if (received >= 0 || (errno != EINTR && errno != EAGAIN)) return;
    }
}

// A second launch: hands over to the first instance and ends the process. `found` is a
// connection already made, or empty to look for the first instance first.
[[noreturn]] void hand_over(const std::string& socket_path, UniqueFd found) {
    for (int look = 1; !found && look <= search_looks; ++look) {
        if (look > 1) std::this_thread::sleep_for(search_interval);
        found = connect_to(socket_path);
    }
    if (found) send_second_launch(found);
    found.reset();
    std::exit(0);
}

class PosixGuard;

// One accepted connection, read on the UI thread until it holds a whole message.
struct Connection {
    PosixGuard* guard = nullptr;
    UniqueFd socket;
    second_launch::FrameReader reader;
    guint read_watch = 0;
    guint timeout = 0;
};

class PosixGuard final : public SingleInstanceGuard {
  public:
    PosixGuard(UniqueFd lock, SecondLaunchHandler handler)
        : lock_(std::move(lock)), handler_(std::move(handler)) {}

    ~PosixGuard() override {
        for (auto& connection : connections_) {
            g_source_remove(connection->read_watch);
            g_source_remove(connection->timeout);
        }
        connections_.clear();
        if (accept_watch_ != 0) g_source_remove(accept_watch_);
        if (listener_) {
            listener_.reset();
            ::unlink(socket_path_.c_str());
        }
        // The socket is gone before the lock is released: a launch that takes the lock next
        // never has its new socket removed by this one.
        ::flock(lock_.get(), LOCK_UN);
    }

    // Listens at `path`; the lock is held, so a socket file there is stale. Without a socket the
    // guard still holds the lock, and later launches end after their search.
    void listen_at(const std::string& path) {
        UniqueFd listener = new_socket();
        if (!listener) return;
        ::unlink(path.c_str());
        const sockaddr_un address = socket_address(path);
        if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
                0 ||
            ::listen(listener.get(), SOMAXCONN) != 0) {
            return;
        }
        socket_path_ = path;
        listener_ = std::move(listener);
        accept_watch_ = g_unix_fd_add(listener_.get(), G_IO_IN, on_listener_ready, this);
    }

  private:
    static gboolean on_listener_ready(gint, GIOCondition, gpointer data) {
        run_guarded("the single-instance listener",
                    [&] { static_cast<PosixGuard*>(data)->accept_all(); });
        return G_SOURCE_CONTINUE;
    }

    void accept_all() {
        for (;;) {
            UniqueFd socket(
                ::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!socket) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            auto connection = std::make_unique<Connection>();
            connection->guard = this;
            connection->socket = std::move(socket);
            connection->read_watch = g_unix_fd_add(connection->socket.get(), G_IO_IN,
                                                   on_connection_ready, connection.get());
            connection->timeout =
                g_timeout_add(connection_timeout_ms, on_connection_timeout, connection.get());
            connections_.push_back(std::move(connection));
        }
    }

    static gboolean on_connection_ready(gint, GIOCondition, gpointer data) {
        run_guarded("the single-instance listener", [&] {
            auto* connection = static_cast<Connection*>(data);
            connection->guard->read_from(*connection);
        });
        return G_SOURCE_CONTINUE;
    }

    static gboolean on_connection_timeout(gpointer data) {
        run_guarded("the single-instance listener", [&] {
            auto* connection = static_cast<Connection*>(data);
            connection->guard->drop(*connection);
        });
        return G_SOURCE_CONTINUE;
    }

    // Reads what has arrived. A whole message is handled and answered; an end of stream before
    // it, a read error or an oversized length drops the connection unanswered.
    void read_from(Connection& connection) {
        std::array<char, read_chunk> buffer;
        for (;;) {
            const ssize_t received =
                ::recv(connection.socket.get(), buffer.data(), buffer.size(), 0);
            if (received < 0 && errno == EINTR) continue;
            if (received < 0 && errno == EAGAIN) return;
            if (received <= 0) return drop(connection);
            using State = second_launch::FrameReader::State;
            const State state =
                connection.reader.feed({buffer.data(), static_cast<std::size_t>(received)});
            if (state == State::Oversized) return drop(connection);
            if (state == State::Complete) return answer(connection);
        }
    }

    // Runs the callback for a message of a known kind, then answers TRUE.
    void answer(Connection& connection) {
        const second_launch::FrameReader& reader = connection.reader;
        auto launch = second_launch::decode_payload(reader.dwData(), reader.payload());
        if (launch && handler_) {
            handler_(std::move(launch->args), std::move(launch->cwd));
        }
        const char answer = static_cast<char>(second_launch::answer_true);
        ::send(connection.socket.get(), &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        drop(connection);
    }

    // Removes both of the connection's sources (also from inside their own dispatch) and closes it.
    void drop(Connection& connection) {
        g_source_remove(connection.read_watch);
        g_source_remove(connection.timeout);
        connections_.remove_if([&](const auto& held) { return held.get() == &connection; });
    }

    UniqueFd lock_;
    SecondLaunchHandler handler_;
    std::string socket_path_;
    UniqueFd listener_;
    guint accept_watch_ = 0;
    std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace

Result<std::unique_ptr<SingleInstanceGuard>> claim_single_instance(std::string_view identifier,
                                                                   SecondLaunchHandler handler) {
    expect_ui_thread();
    Result<GuardPaths> paths = guard_paths(identifier);
    if (!paths) return paths.error();

    UniqueFd lock(::open(paths->lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock) return fail("cannot open " + paths->lock + ": " + os_error_text(errno));
    int locked;
    do {
        locked = ::flock(lock.get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        if (errno == EWOULDBLOCK) hand_over(paths->socket, UniqueFd());
        return fail("cannot lock " + paths->lock + ": " + os_error_text(errno));
    }

    // The lock is ours. Someone still taking connections on the socket is a first instance whose
    // lock file was removed under it: hand over to it rather than take its socket away.
    if (UniqueFd listening = connect_to(paths->socket))
        hand_over(paths->socket, std::move(listening));

    auto guard = std::make_unique<PosixGuard>(std::move(lock), std::move(handler));
    guard->listen_at(paths->socket);
    return std::unique_ptr<SingleInstanceGuard>(std::move(guard));
}

}  // namespace pennon::platform

// Sinks: text arrives whole and in order through every way of writing, across any number of
// buffer refills; write errors surface as std::system_error with the errno of the write.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "Fd.hpp"
#include "text/Sink.hpp"

namespace {

using testsupport::Fd;

struct Pipe {
  Fd read;
  Fd write;
};

Pipe makePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());
  return {Fd(fds[0]), Fd(fds[1])};
}

// Reads a descriptor to its end on a thread of its own, so that writers never block for good.
class Drain {
 public:
  explicit Drain(int fd) : thread_([this, fd] { run(fd); }) {}
  ~Drain() {
    if (thread_.joinable()) thread_.join();
  }
  std::string finish() {
    thread_.join();
    return data_;
  }

 private:
  void run(int fd) {
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n > 0) data_.append(chunk, static_cast<std::size_t>(n));
      if (n == 0 || (n < 0 && errno != EINTR)) return;
    }
  }
  std::string data_;
  std::thread thread_;
};

// Writes a mix of single characters, short and long appends and reserved blocks, filled in
// full or in part, and returns what it wrote.
std::string writeMix(text::Sink& out, std::size_t total) {
  std::mt19937 random(7);
  std::string expected;
  char fill = 'a';
  const auto nextText = [&](std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = fill = static_cast<char>(fill == 'z' ? 'a' : fill + 1);
    return s;
  };
  while (expected.size() < total) {
    switch (random() % 4) {
      case 0: {
        const std::string c = nextText(1);
        out.put(c[0]);
        expected += c;
        break;
      }
      case 1:
      case 2: {
        const std::string s = nextText(random() % (random() % 2 == 0 ? 50 : 200000));
        out.append(s);
        expected += s;
        break;
      }
      default: {
        const std::size_t room = random() % 5000;
        const std::string s = nextText(room - (random() % 2 == 0 ? 0 : random() % (room + 1)));
        char* p = out.reserve(room);
        std::memset(p, '#', room);  // all of the room is ours to write
        std::copy(s.begin(), s.end(), p);
        out.commit(p + s.size());
        expected += s;
      }
    }
  }
  return expected;
}

constexpr std::size_t kMixSize = 3 * 1024 * 1024;

TEST(StringSink, AppendsBehindWhatTheStringHolds) {
  std::string out = "kept:";
  std::string expected;
  {
    text::StringSink sink(out);
    expected = writeMix(sink, kMixSize);
  }
  EXPECT_EQ(out, "kept:" + expected);
}

TEST(StringSink, FlushLeavesExactlyTheTextAndWritingGoesOn) {
  std::string out;
  text::StringSink sink(out);
  sink.append("first");
  sink.reserve(100000);
  sink.flush();
  EXPECT_EQ(out, "first");
  sink.put('+');
  sink.append(std::string(70000, 'x'));
  sink.flush();
  EXPECT_EQ(out, "first+" + std::string(70000, 'x'));
}

class FdSinkBuffer : public testing::TestWithParam<std::optional<std::size_t>> {};

TEST_P(FdSinkBuffer, DeliversEverythingIntactAcrossRefills) {
  Pipe pipe = makePipe();
  Drain drain(pipe.read.get());
  std::string expected;
  {
    std::optional<text::FdSink> sink;
    if (GetParam()) {
      sink.emplace(pipe.write.get(), *GetParam());
    } else {
      sink.emplace(pipe.write.get());
    }
    expected = writeMix(*sink, kMixSize);
    sink->flush();
  }
  pipe.write.reset();
  EXPECT_EQ(drain.finish(), expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FdSinkBuffer,
                         testing::Values(std::nullopt, std::optional<std::size_t>{1},
                                         std::optional<std::size_t>{7},
                                         std::optional<std::size_t>{4096}));

TEST(FdSink, DestructorDoesNotFlush) {
  Pipe pipe = makePipe();
  Drain drain(pipe.read.get());
  {
    text::FdSink flushed(pipe.write.get());
    flushed.append("sent;");
    flushed.flush();
    text::FdSink dropped(pipe.write.get());
    dropped.append("dropped");
  }
  pipe.write.reset();
  EXPECT_EQ(drain.finish(), "sent;");
}

// A handler without SA_RESTART makes a write blocked on a full pipe return early, either
// after part of the bytes or with EINTR; the reader interrupts the writer before every read.
TEST(FdSink, WritesOnThroughSignalsAndShortWrites) {
  struct sigaction interrupt {};
  interrupt.sa_handler = [](int) {};
  sigemptyset(&interrupt.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &interrupt, &previous), 0);

  Pipe pipe = makePipe();
  std::string payload(4 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 % 251);
  std::string writeError;
  std::thread writer([&] {
    try {
      text::FdSink sink(pipe.write.get());
      sink.append(payload);
      sink.flush();
    } catch (const std::system_error& e) {
      writeError = e.what();
    }
    pipe.write.reset();
  });
  std::string received;
  char chunk[4096];
  for (;;) {
    ::pthread_kill(writer.native_handle(), SIGUSR1);
    const ssize_t n = ::read(pipe.read.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received.append(chunk, static_cast<std::size_t>(n));
  }
  writer.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(writeError, "");
  EXPECT_EQ(received.size(), payload.size());
  EXPECT_TRUE(received == payload);
}

// The pipe is full before the sink writes and, at its smallest size, fills again at every
// write: a non-blocking write then fails with EAGAIN, and the sink has to wait for the reader.
TEST(FdSink, WaitsWhileANonBlockingDescriptorIsFull) {
  Pipe pipe = makePipe();
  const int fd = pipe.write.get();
  ASSERT_EQ(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
  ASSERT_GT(::fcntl(fd, F_SETPIPE_SZ, 4096), 0);
  std::string expected;
  const std::string block(4096, '=');
  for (;;) {
    const ssize_t n = ::write(fd, block.data(), block.size());
    if (n < 0) break;
    expected.append(block, 0, static_cast<std::size_t>(n));
  }
  ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << std::strerror(errno);

  Drain drain(pipe.read.get());
  std::string writeError;
  try {
    text::FdSink sink(fd);
    expected += writeMix(sink, kMixSize);
    sink.flush();
  } catch (const std::system_error& e) {
    writeError = e.what();
  }
  pipe.write.reset();
  const std::string received = drain.finish();
  EXPECT_EQ(writeError, "");
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
}

struct FailingTarget {
  const char* name;
  Fd (*open)();
  int expectedErrno;
};

void PrintTo(const FailingTarget& target, std::ostream* os) {
  *os << target.name;
}

class FdSinkFailure : public testing::TestWithParam<FailingTarget> {};

void expectWriteError(const FailingTarget& target, const std::function<void()>& write) {
  try {
    write();
    ADD_FAILURE() << "no error writing to " << target.name;
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::error_code(target.expectedErrno, std::generic_category())) << e.what();
  }
}

TEST_P(FdSinkFailure, FlushThrowsTheErrnoOfTheWrite) {
  const Fd fd = GetParam().open();
  ASSERT_GE(fd.get(), 0);
  text::FdSink sink(fd.get());
  sink.append("some text");
  expectWriteError(GetParam(), [&] { sink.flush(); });
}

TEST_P(FdSinkFailure, AFullBufferThrowsWithoutAFlush) {
  const Fd fd = GetParam().open();
  ASSERT_GE(fd.get(), 0);
  text::FdSink sink(fd.get());
  expectWriteError(GetParam(), [&] { sink.append(std::string(200 * 1024, 'x')); });
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FdSinkFailure,
    testing::Values(
        FailingTarget{"/dev/full", [] { return Fd(::open("/dev/full", O_WRONLY | O_CLOEXEC)); },
                      ENOSPC},
        FailingTarget{"the read end of a pipe", [] { return std::move(makePipe().read); }, EBADF}));

}  // namespace

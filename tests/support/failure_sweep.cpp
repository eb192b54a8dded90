/*
 * Runs one attempt of a sweep in a forked child and brings its findings back through a pipe. The
 * child writes a record: the raw outcome first, then the line, file and message of each failed
 * check. The parent reads it to the end, reaps the child, and replays those failures as its own.
 * Writer and reader share no format description, so the order and types of the Put and Take calls
 * must change together.
 */
#include "tests/support/failure_sweep.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zrv::test {

const char* NameOf(sim::Service service) {
  switch (service) {
    case sim::Service::kKernelAllocation: return "kernel allocation";
    case sim::Service::kKernelMapping: return "kernel mapping";
    case sim::Service::kUserAllocation: return "user allocation";
    case sim::Service::kUserObject: return "user object";
    case sim::Service::kRegistryWrite: return "registry write";
    case sim::Service::kIoControl: return "I/O control request";
    case sim::Service::kEscape: return "escape";
    case sim::Service::kFileWrite: return "file write";
  }
  return "service";
}

namespace sweep_detail {
namespace {

void Put(std::string& out, const void* data, size_t size) { out.append(static_cast<const char*>(data), size); }

// The length goes first, as eight bytes, so the text may hold any byte: "ab" takes ten bytes in
// the record.
void PutText(std::string& out, const std::string& text) {
  const uint64_t size = text.size();
  Put(out, &size, sizeof size);
  out += text;
}

// Reads what Put wrote; false once the record is short.
class Reader {
 public:
  explicit Reader(const std::string& in) : in_(in) {}

  template <typename T>
  bool Take(T& value) {
    // Comparing with what remains, instead of adding to the position, keeps a huge length from
    // wrapping round; `at_` never passes the size, so the subtraction cannot wrap either.
    if (in_.size() - at_ < sizeof value) return false;
    std::memcpy(&value, in_.data() + at_, sizeof value);
    at_ += sizeof value;
    return true;
  }

  bool TakeText(std::string& text) {
    uint64_t size = 0;
    if (!Take(size) || in_.size() - at_ < size) return false;
    text.assign(in_, at_, size);
    at_ += size;
    return true;
  }

  bool AtEnd() const { return at_ == in_.size(); }

 private:
  const std::string& in_;
  size_t at_ = 0;
};

bool WriteAll(int fd, const std::string& data) {
  for (size_t at = 0; at < data.size();) {
    const ssize_t written = write(fd, data.data() + at, data.size() - at);
    // A signal that came before anything was written is no failure; a partial write only moves the
    // position on.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

// Counts the entries of the process's task directory, one per thread, skipping "." and "..". If
// the directory cannot be opened the answer is false, which makes the sweep build fresh machines
// instead of forking.
bool SingleThreaded() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  int threads = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ++threads;
  }
  closedir(tasks);
  return threads == 1;
}

bool InChild(const std::function<void(Outcome&)>& body, Outcome& outcome) {
  int ends[2];
  if (pipe(ends) != 0) {
    ADD_FAILURE() << "no pipe: " << std::strerror(errno);
    return false;
  }
  // Output still buffered here would be copied into the child and printed twice, since the child
  // flushes too.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "no child process: " << std::strerror(errno);
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  if (child == 0) {
    close(ends[0]);
    Outcome found;
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
      // Checks that fail in here land in `results`; recorded in the child's copy of the test, they
      // would vanish with the process.
      body(found);
    }
    std::string record;
    Put(record, &found, sizeof found);
    for (int i = 0; i < results.size(); ++i) {
      const ::testing::TestPartResult& result = results.GetTestPartResult(i);
      if (!result.failed()) continue;
      const int line = result.line_number();
      Put(record, &line, sizeof line);
      PutText(record, result.file_name() != nullptr ? result.file_name() : "");
      PutText(record, result.message());
    }
    const bool sent = WriteAll(ends[1], record);
    std::fflush(nullptr);
    // Leaves without running the exit handlers and static destructors inherited from the parent.
    // Status 3 tells the parent that the record is incomplete.
    _exit(sent ? 0 : 3);
  }
  // The read loop ends only when no write end is open, so the parent's own copy has to go first.
  close(ends[1]);
  std::string record;
  char buffer[4096];
  for (;;) {
    // The pipe is drained before the wait: a child with a record larger than the pipe holds would
    // block in its write, and neither process would go on.
    const ssize_t got = read(ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    record.append(buffer, static_cast<size_t>(got));
  }
  close(ends[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the attempt's process ended "
                  << (WIFSIGNALED(status) ? "by signal " + std::to_string(WTERMSIG(status))
                                          : "with status " + std::to_string(WEXITSTATUS(status)));
    return false;
  }
  Reader reader(record);
  if (!reader.Take(outcome)) {
    ADD_FAILURE() << "the attempt's process sent no outcome";
    return false;
  }
  while (!reader.AtEnd()) {
    int line = 0;
    std::string file;
    std::string message;
    if (!reader.Take(line) || !reader.TakeText(file) || !reader.TakeText(message)) {
      ADD_FAILURE() << "the attempt's process sent a short record";
      return false;
    }
    ADD_FAILURE_AT(file.empty() ? "unknown" : file.c_str(), line) << message;
  }
  // True means that the record arrived whole, even if it carried failures; those count against the
  // test already.
  return true;
}

void Report(const SweepPlan& plan, const SweepResult& result) {
  std::printf("[ sweep    ] %s, part %u of %u: %llu calls: %llu failed, %llu refused, %.1f s\n", NameOf(plan.service),
              plan.part + 1, plan.parts, static_cast<unsigned long long>(result.calls),
              static_cast<unsigned long long>(result.attempts), static_cast<unsigned long long>(result.refused),
              result.seconds);
}

}  // namespace sweep_detail
}  // namespace zrv::test

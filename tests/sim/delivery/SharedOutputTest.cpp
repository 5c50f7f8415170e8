// Writers that share one output folder without seeing each other: processes in other PID
// namespaces (containers), as on another host sharing a network folder.
#include "SimTestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

// A child process whose standard output and error are collected until it ends.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        _pid = fork();
        if (_pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> args;
            for (const std::string& arg : argv)
                args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        close(fds[1]);
        _output = fds[0];
    }
    ~Child() { Wait(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit code (-1 when it did not exit normally), and what it said meanwhile.
    int Wait() {
        if (_output >= 0) {
            char buffer[4096];
            ssize_t n;
            while ((n = read(_output, buffer, sizeof buffer)) > 0)
                _said.append(buffer, static_cast<size_t>(n));
            close(_output);
            _output = -1;
        }
        if (_pid > 0) {
            int status = 0;
            waitpid(_pid, &status, 0);
            _exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            _pid = -1;
        }
        return _exitCode;
    }
    const std::string& said() const { return _said; }

private:
    pid_t _pid = -1;
    int _output = -1;
    int _exitCode = -1;
    std::string _said;
};

// Runs a command in a PID namespace of its own (in a user namespace of its own too, where only
// that lets an account other than root make one). With a shell in front, the command is not the
// namespace's first process, so two such writers do not share a process id.
std::vector<std::string> InOwnPidNamespace(std::vector<std::string> command, bool shellInFront) {
    std::vector<std::string> argv = {"unshare", "--pid", "--fork"};
    if (geteuid() != 0)
        argv.insert(argv.begin() + 1, {"--user", "--map-root-user"});
    if (shellInFront) {
        for (const char* word : {"sh", "-c", "\"$0\" \"$@\"; exit $?"})
            argv.push_back(word);
    }
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

} // namespace

TEST(SharedOutput, WritersInSeparatePidNamespacesLoseNothing) {
    {
        Child probe(InOwnPidNamespace({"true"}, false));
        const int code = probe.Wait();
        ASSERT_NE(code, 127) << "unshare (util-linux) is not installed";
        if (code != 0)
            GTEST_SKIP() << "the kernel refuses a PID namespace here: " << probe.said();
    }
    constexpr int kCards = 150;
    const struct {
        const char* what;
        bool secondHasShellInFront;
    } cases[] = {
        {"both writers are their namespace's process 1", false},
        {"the writers' process ids differ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir out;
        ScopedEnv output("QDX_SIM_OUTPUT", out.path().c_str());
        const std::vector<std::string> write = {QDX_CARD_WRITER, "Shared", std::to_string(kCards)};
        Child first(InOwnPidNamespace(write, false));
        Child second(InOwnPidNamespace(write, c.secondHasShellInFront));
        EXPECT_EQ(first.Wait(), 0) << first.said();
        EXPECT_EQ(second.Wait(), 0) << second.said();

        const fs::path printer = out.path() / "Shared";
        const auto cards = CardFolders(printer);
        EXPECT_EQ(cards.size(), 2u * kCards);
        if (cards.empty())
            continue;
        // Every card is the same drawing: each front is the first one's whole PNG, byte for byte.
        const std::string front = ReadTextFile(cards[0] / "front.png");
        EXPECT_TRUE(LoadPng(cards[0] / "front.png"));
        for (const fs::path& card : cards) {
            EXPECT_TRUE(ReadTextFile(card / "front.png") == front) << card;
            EXPECT_EQ(ReadTextFile(card / "stripe.txt"), "track1=\ntrack2=\ntrack3=\n") << card;
        }
        for (const auto& entry : fs::directory_iterator(printer))
            EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry;
    }
}

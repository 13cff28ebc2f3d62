#include "tests/qgis/PostgisCluster.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/FileBytes.h"

namespace qv::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The bin folder of the newest PostgreSQL whose server has the PostGIS extension, or empty.
std::string findServerBinaries() {
    const fs::path root = "/usr/lib/postgresql";
    std::error_code error;
    std::vector<std::pair<int, std::string>> found;
    for (const auto& entry : fs::directory_iterator(root, error)) {
        const std::string version = entry.path().filename().string();
        if (version.empty() || !std::all_of(version.begin(), version.end(),
                                            [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        const fs::path bin = entry.path() / "bin";
        static const char* const tools[] = {"initdb", "postgres", "pg_isready", "psql"};
        const bool complete =
            std::all_of(std::begin(tools), std::end(tools),
                        [&](const char* tool) { return access((bin / tool).c_str(), X_OK) == 0; });
        const fs::path postgis =
            fs::path("/usr/share/postgresql") / version / "extension" / "postgis.control";
        if (complete && fs::exists(postgis, error)) {
            found.emplace_back(std::stoi(version), bin.string());
        }
    }
    if (found.empty()) {
        return {};
    }
    return std::max_element(found.begin(), found.end())->second;
}

struct Credentials {
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Starts the program by its argument vector (never through a shell), its output and errors
// going to `log`, as the given user. A server dies with the thread that started it, whatever
// ends that, so that not even a crashed test leaves one behind.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& workFolder,
            const std::string& log, const Credentials& as, bool dieWithParent) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || in < 0) {
        const std::string cause = std::strerror(errno);
        if (out >= 0) {
            close(out);
        }
        if (in >= 0) {
            close(in);
        }
        throw std::runtime_error("cannot open " + log + ": " + cause);
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec: the test process has threads.
        if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) {
            _exit(126);
        }
        if (as.change &&
            (setgroups(0, nullptr) != 0 || setgid(as.gid) != 0 || setuid(as.uid) != 0)) {
            static const char message[] = "cannot take the cluster's user\n";
            [[maybe_unused]] auto written = write(2, message, sizeof message - 1);
            _exit(126);
        }
        // After setuid, which clears it. SIGQUIT is the server's immediate shutdown.
        if (dieWithParent && (prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || getppid() != parent)) {
            _exit(126);
        }
        if (chdir(workFolder.c_str()) != 0) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        static const char message[] = "cannot start the program\n";
        [[maybe_unused]] auto written = write(2, message, sizeof message - 1);
        _exit(127);
    }
    const int cause = errno;
    close(out);
    close(in);
    if (pid < 0) {
        throw std::runtime_error(std::string("cannot fork: ") + std::strerror(cause));
    }
    return pid;
}

// Waits for the child until the deadline; its exit status, or -1 when it still runs then.
int waitUntil(pid_t pid, Clock::time_point deadline) {
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (done < 0 && errno != EINTR) {
            return 255;
        }
        if (Clock::now() >= deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Runs a short program to its end (at most a minute); its exit status.
int runToEnd(const std::vector<std::string>& arguments, const std::string& workFolder,
             const std::string& log, const Credentials& as) {
    const pid_t pid = spawn(arguments, workFolder, log, as, false);
    const int status = waitUntil(pid, Clock::now() + std::chrono::minutes(1));
    if (status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        throw std::runtime_error(arguments[0] + " did not end within a minute:\n" +
                                 test::fileBytes(log));
    }
    return status;
}

}  // namespace

PostgisCluster::PostgisCluster() {
    bin_ = findServerBinaries();
    if (bin_.empty()) {
        throw std::runtime_error(
            "no PostgreSQL server with PostGIS under /usr/lib/postgresql "
            "(./dev installs postgresql-15-postgis-3)");
    }
    std::string pattern = (fs::temp_directory_path() / "qv-pg-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder: " +
                                 std::string(std::strerror(errno)));
    }
    folder_ = pattern;
    try {
        // The socket's path must fit a sockaddr_un.
        if (folder_.size() + sizeof "/.s.PGSQL.5432" > 108) {
            throw std::runtime_error("the temporary folder's path is too long for a socket: " +
                                     folder_);
        }
        Credentials as;
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (nobody == nullptr) {
                throw std::runtime_error("running as root, and there is no user nobody");
            }
            as = {true, nobody->pw_uid, nobody->pw_gid};
            if (chown(folder_.c_str(), as.uid, as.gid) != 0) {
                throw std::runtime_error("cannot hand " + folder_ + " over to nobody");
            }
        }

        const std::string initdbLog = folder_ + "/initdb.log";
        if (runToEnd({bin_ + "/initdb", "--no-sync", "-A", "trust", "-U", user_, "-E", "UTF8",
                      "--locale=C", "-D", folder_ + "/data"},
                     folder_, initdbLog, as) != 0) {
            throw std::runtime_error("initdb failed:\n" + test::fileBytes(initdbLog));
        }

        // No TCP at all; durability is of no use in a throwaway cluster. Tests are about the
        // order rows come in: no parallel plan may shuffle them, and no statistics change
        // behind a test's back.
        const std::string serverLog = folder_ + "/server.log";
        server_ =
            spawn({bin_ + "/postgres", "-D", folder_ + "/data", "-p", std::to_string(Port), "-c",
                   "listen_addresses=", "-c", "unix_socket_directories=" + folder_, "-c",
                   "fsync=off", "-c", "max_parallel_workers_per_gather=0", "-c", "autovacuum=off"},
                  folder_, serverLog, as, true);
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        for (;;) {
            const int status = waitUntil(server_, Clock::now());
            if (status >= 0) {
                server_ = -1;
                throw std::runtime_error("the PostgreSQL server ended at its start (status " +
                                         std::to_string(status) + "):\n" +
                                         test::fileBytes(serverLog));
            }
            if (runToEnd({bin_ + "/pg_isready", "-q", "-h", folder_, "-p", std::to_string(Port),
                          "-U", user_, "-d", database_},
                         folder_, folder_ + "/pg_isready.log", {}) == 0) {
                break;
            }
            if (Clock::now() >= deadline) {
                throw std::runtime_error("the PostgreSQL server did not start within a minute:\n" +
                                         test::fileBytes(serverLog));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        run("CREATE EXTENSION postgis;");
    } catch (...) {
        stop();
        throw;
    }
}

PostgisCluster::~PostgisCluster() {
    stop();
}

void PostgisCluster::stop() {
    if (server_ > 0) {
        // Fast shutdown ends the sessions still open; the server waits for its own children.
        kill(server_, SIGINT);
        if (waitUntil(server_, Clock::now() + std::chrono::seconds(30)) < 0) {
            kill(server_, SIGQUIT);
            if (waitUntil(server_, Clock::now() + std::chrono::seconds(10)) < 0) {
                kill(server_, SIGKILL);
                waitpid(server_, nullptr, 0);
            }
        }
        server_ = -1;
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        folder_.clear();
    }
}

void PostgisCluster::run(const std::string& sql) {
    psql(sql, false);
}

std::string PostgisCluster::query(const std::string& sql) {
    return psql(sql, true);
}

std::string PostgisCluster::psql(const std::string& sql, bool rows) {
    const std::string n = std::to_string(++scripts_);
    const std::string script = folder_ + "/script" + n + ".sql";
    const std::string log = folder_ + "/psql" + n + ".log";
    {
        std::ofstream out(script, std::ios::binary);
        out << sql;
        if (!out) {
            throw std::runtime_error("cannot write " + script);
        }
    }
    std::vector<std::string> arguments = {
        bin_ + "/psql",       "-X", "-q",  "-v", "ON_ERROR_STOP=1", "-h", folder_, "-p",
        std::to_string(Port), "-U", user_, "-d", database_,         "-f", script};
    if (rows) {
        arguments.insert(arguments.end(), {"-A", "-t"});
    }
    // psql is a client: it may run as whoever the test runs as.
    if (runToEnd(arguments, folder_, log, {}) != 0) {
        throw std::runtime_error("psql failed on:\n" + sql + "\n" + test::fileBytes(log));
    }
    return test::fileBytes(log);
}

}  // namespace qv::testing

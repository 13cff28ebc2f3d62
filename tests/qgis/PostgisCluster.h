#pragma once

// A PostgreSQL server with PostGIS of the test's own: a fresh cluster in a fresh temporary
// folder, reached only through a Unix socket in that folder, so that tests running in
// parallel never meet another server. The server binaries are those of the newest installed
// PostgreSQL that has PostGIS (/usr/lib/postgresql/<version>/bin). PostgreSQL refuses to run
// as root, so under root the cluster belongs to `nobody`.

#include <sys/types.h>

#include <string>

namespace qv::testing {

class PostgisCluster {
public:
    // Makes the cluster, starts its server and creates the PostGIS extension in database
    // `postgres`. Throws std::runtime_error, with the log of what failed, when a step fails
    // (also when no PostgreSQL with PostGIS is installed: ./dev installs one).
    PostgisCluster();
    // Stops the server and removes the folder.
    ~PostgisCluster();
    PostgisCluster(const PostgisCluster&) = delete;
    PostgisCluster& operator=(const PostgisCluster&) = delete;

    // Runs the SQL script through psql, stopping at the first error; throws with psql's
    // messages when one fails.
    void run(const std::string& sql);
    // Runs one query through psql; its rows, unaligned, one a line, columns split by "|".
    std::string query(const std::string& sql);

    const std::string& socketFolder() const { return folder_; }
    int port() const { return Port; }
    const std::string& user() const { return user_; }
    const std::string& database() const { return database_; }

private:
    static constexpr int Port = 5432;  // alone in its socket folder, so it never clashes

    std::string psql(const std::string& sql, bool rows);
    void stop();

    std::string bin_;     // the server binaries
    std::string folder_;  // the cluster, its socket and the logs
    std::string user_ = "qv";
    std::string database_ = "postgres";
    pid_t server_ = -1;
    int scripts_ = 0;
};

}  // namespace qv::testing

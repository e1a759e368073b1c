/*
 * Runs a Python server as a child process and controls it over HTTP for tests. start() forks the
 * child, reads a single line from its standard output to learn the base URL and port, and gives
 * both to the new object, whose destructor ends the child. The helpers build a path under /_test/
 * or a JSON body, pass it to control() and take what they need from the parsed answer. control()
 * makes a new client for each call and aborts the process when a call fails, so the helpers have
 * no error to return.
 */
#include "sync/testing/dev_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <cstdio>
#include <cstdlib>

namespace vorlamen::sync::testing {

// Returns null if the pipe or the fork fails, or if the first line of output is not a base URL. A
// failed exec ends there too: the child exits, the pipe closes without a line, and the empty
// string does not match the prefix.
std::unique_ptr<DevServer> DevServer::start(const std::vector<std::string>& extra_args) {
    // Built before forking: the child only calls what is safe after fork.
    std::vector<const char*> argv = {VORLAMEN_SYSTEM_PYTHON, VORLAMEN_DEV_SERVER, "--db",
                                     ":memory:", "--test"};
    // argv points into the strings of extra_args, so they must stay unchanged until the exec.
    for (const auto& arg : extra_args) {
        argv.push_back(arg.c_str());
    }
    // execv finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    int out[2];
    // Close-on-exec shuts both pipe ends in the child at the exec, so the server keeps just the
    // copy that dup2 puts on standard output.
    if (pipe2(out, O_CLOEXEC) != 0) {
        std::perror("dev server: pipe");
        return nullptr;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("dev server: fork");
        return nullptr;
    }
    if (pid == 0) {
        // The server goes when the test process goes, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal covers a parent that dies after the prctl call. If it died between the
        // fork and that call, the child already has another parent, and the changed id makes it
        // leave by itself.
        if (getppid() != parent) {
            // _exit skips the exit handlers and the buffered output that the child copied from the
            // test process.
            _exit(1);
        }
        dup2(out[1], STDOUT_FILENO);
        execv(argv[0], const_cast<char* const*>(argv.data()));
        std::perror("dev server: exec");
        _exit(127);
    }
    // The parent has to drop its write end. Otherwise read() would never see the end of the pipe
    // when the child dies without printing a line, and the loop would block.
    close(out[1]);
    std::string line;
    char c = 0;
    // Stops at the newline, which is not stored, and also at the end of the pipe or a read error,
    // leaving whatever came before.
    while (read(out[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    close(out[0]);
    const std::string prefix =
        line.starts_with("https:") ? "https://127.0.0.1:" : "http://127.0.0.1:";
    if (!line.starts_with(prefix) || !line.ends_with("/")) {
        std::fprintf(stderr, "dev server: no base URL on its first line\n");
        // The child has not been waited for yet, so its id cannot have passed to another process,
        // even if it has already exited.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return nullptr;
    }
    const int port = std::atoi(line.c_str() + prefix.size());
    return std::unique_ptr<DevServer>(new DevServer(pid, line, port));
}

DevServer::~DevServer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

vault::Url DevServer::url(std::string_view path) const {
    // The base URL accepted by start() ends in a slash, so the path is given without a leading
    // one, as in "v1/account".
    auto parsed = vault::parse_url(base_url_ + std::string(path));
    if (!parsed) {
        std::abort();
    }
    return *parsed;
}

// Methods other than GET and DELETE go out as POST and dereference body, so it may be null for
// those two alone.
nlohmann::json DevServer::control(std::string_view method, const std::string& path,
                                  const nlohmann::json* body) {
    httplib::Client client("127.0.0.1", port_);
    httplib::Result result = method == "GET" ? client.Get(path.c_str())
                             : method == "DELETE"
                                 ? client.Delete(path.c_str())
                                 : client.Post(path.c_str(), body->dump(), "application/json");
    // An empty result means that no HTTP answer came. Redirects count as failures too, since the
    // limit is 300.
    if (!result || result->status >= 300) {
        std::fprintf(stderr, "dev server: control %s failed\n", path.c_str());
        std::abort();
    }
    // Parsing empty text would throw, so an empty answer becomes JSON null.
    if (result->body.empty()) {
        return nullptr;
    }
    return nlohmann::json::parse(result->body);
}

void DevServer::script(std::string_view method, std::string_view path, nlohmann::json answers) {
    const nlohmann::json body = {
        {"method", method}, {"path", path}, {"answers", std::move(answers)}};
    control("POST", "/_test/script", &body);
}

nlohmann::json DevServer::requests() {
    return control("GET", "/_test/requests", nullptr)["requests"];
}

void DevServer::clear_requests() {
    control("DELETE", "/_test/requests", nullptr);
}

nlohmann::json DevServer::stored_records(std::string_view account_id) {
    return control("GET", "/_test/records/" + std::string(account_id), nullptr);
}

void DevServer::drop_answer(std::string_view method, std::string_view path, int count) {
    const nlohmann::json body = {{"method", method}, {"path", path}, {"count", count}};
    control("POST", "/_test/drop-answer", &body);
}

nlohmann::json DevServer::stored_account(std::string_view email) {
    return control("GET", "/_test/account?email=" + std::string(email), nullptr);
}

void DevServer::place_recovery(std::string_view email, double seconds) {
    const nlohmann::json body = {{"email", email}, {"in", seconds}};
    control("POST", "/_test/recovery", &body);
}

nlohmann::json DevServer::stored_feedback() {
    return control("GET", "/_test/feedback", nullptr);
}

int DevServer::connections() {
    return control("GET", "/_test/connections", nullptr)["connections"].get<int>();
}

std::string DevServer::email_code(std::string_view email) {
    return control("GET", "/_test/email-code?email=" + std::string(email), nullptr)["code"]
        .get<std::string>();
}

void DevServer::advance_clock(double seconds) {
    const nlohmann::json body = {{"advance", seconds}};
    control("POST", "/_test/clock", &body);
}

nlohmann::json DevServer::make_person(std::string_view email,
                                      std::optional<std::string_view> name) {
    nlohmann::json body = {{"email", email}};
    // Without a name the member is left out of the body, not sent as null.
    if (name) {
        body["name"] = *name;
    }
    return control("POST", "/_test/people", &body)["person"];
}

nlohmann::json DevServer::change_person(std::string_view id, const nlohmann::json& change) {
    return control("POST", "/_test/people/" + std::string(id), &change)["person"];
}

void DevServer::place_item(const nlohmann::json& placed) {
    control("POST", "/_test/items", &placed);
}

void DevServer::place_space(const nlohmann::json& placed) {
    control("POST", "/_test/spaces", &placed);
}

void DevServer::set_device(std::string_view device_id, const nlohmann::json& fields) {
    control("POST", "/_test/devices/" + std::string(device_id), &fields);
}

void DevServer::mark_rekey_pending(std::string_view item_id) {
    // A POST needs a body to dereference in control(), so an empty object is sent where there is
    // nothing to say.
    const nlohmann::json none = nlohmann::json::object();
    control("POST", "/_test/items/" + std::string(item_id) + "/rekey-pending", &none);
}

nlohmann::json DevServer::item_history(std::string_view item_id) {
    return control("GET", "/_test/items/" + std::string(item_id) + "/history", nullptr);
}

void DevServer::place_invitations(const nlohmann::json& invitations) {
    const nlohmann::json body = {{"invitations", invitations}};
    control("POST", "/_test/invitations", &body);
}

void DevServer::seed_space(const nlohmann::json& space) {
    control("POST", "/_test/space-details", &space);
}

nlohmann::json DevServer::space_grant(std::string_view space_id, std::string_view user_id) {
    return control(
        "GET", "/_test/space-details/" + std::string(space_id) + "/grants/" + std::string(user_id),
        nullptr);
}

nlohmann::json DevServer::group_grant(std::string_view group_id, std::string_view user_id) {
    return control("GET",
                   "/_test/groups/" + std::string(group_id) + "/grants/" + std::string(user_id),
                   nullptr);
}

nlohmann::json DevServer::space_activity(std::string_view space_id) {
    return control("GET", "/_test/space-activity/" + std::string(space_id), nullptr);
}

void DevServer::add_space_activity(std::string_view space_id, const nlohmann::json& events) {
    const nlohmann::json body = {{"events", events}};
    control("POST", "/_test/space-activity/" + std::string(space_id), &body);
}

void DevServer::audit_page_size(int size) {
    const nlohmann::json body = {{"pageSize", size}};
    control("POST", "/_test/audit", &body);
}

void DevServer::forge_identity(std::string_view user_id, bool on) {
    const nlohmann::json body = {{"on", on}};
    control("POST", "/_test/people/" + std::string(user_id) + "/forged", &body);
}

void DevServer::hold(std::string_view prefix, const nlohmann::json& seconds) {
    const nlohmann::json body = {{"prefix", prefix}, {"seconds", seconds}};
    control("POST", "/_test/hold", &body);
}

int DevServer::highest_in_flight(std::string_view prefix) {
    return control("GET", "/_test/in-flight?prefix=" + std::string(prefix), nullptr)["highest"]
        .get<int>();
}

void DevServer::array_form(std::string_view prefix, bool on) {
    const nlohmann::json body = {{"prefix", prefix}, {"on", on}};
    control("POST", "/_test/array-form", &body);
}

std::uint64_t DevServer::sync_control(const nlohmann::json& controls) {
    return control("POST", "/_test/sync", &controls)["cursor"].get<std::uint64_t>();
}

void DevServer::tamper_item(std::string_view item_id, std::string_view part) {
    const nlohmann::json body = {{"part", part}};
    control("POST", "/_test/items/" + std::string(item_id) + "/tamper", &body);
}

}  // namespace vorlamen::sync::testing

/*
 * Finds out whether this user's main program is running and starts it, through Linux system calls.
 * isMainProgramRunning connects to the program's socket and checks who answers. ownPath and
 * deletingLastPathComponent let a caller climb from the helper's own file to the install tree.
 * Both launch functions end in spawn, launchApplication after execArguments has split the desktop
 * entry's command. Failure is reported as false or an empty result, and no state is kept between
 * calls.
 */
#include "Workspace.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace kovra {

namespace {
// Where Parvonel listens: $XDG_RUNTIME_DIR, else its own folder in the
// temporary folder, trusted only when it is this user's and private.
std::string socketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return std::string(runtime) + "/parvonel.socket";
    const char* tmp = std::getenv("TMPDIR");
    std::string folder =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/parvonel-" + std::to_string(::getuid());
    // lstat does not follow a symbolic link, so a link under this name fails the folder test. The
    // mode must be exactly 0700.
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::getuid() || (status.st_mode & 0777) != 0700)
        return {};
    return folder + "/parvonel.socket";
}

// Owns one file descriptor and closes it on each way out of a scope. It cannot be copied, since
// two owners would close the same number twice; a negative value from a failed call is left alone.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Starts a program without waiting for it. True means that it was started, not that it goes on
// running.
bool spawn(const std::vector<std::string>& arguments, bool searchPath) {
    if (arguments.empty() || arguments.front().empty())
        return false;
    std::vector<char*> argv;
    // The pointers borrow the strings in arguments, which outlive the call; the list must end with
    // a null pointer.
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    // A session of its own detaches the child from the helper's terminal and process group.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    // posix_spawnp looks a name without a slash up in PATH; posix_spawn takes the path as it
    // stands.
    int result = searchPath
                     ? ::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ)
                     : ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return result == 0;
}

// Undoes the escapes of desktop entry strings, the first of two layers. Four backslashes inside
// quotes become two here, and execArguments then makes them one.
std::string unescapeString(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        char next = value[++i];
        switch (next) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                // "\\" is one backslash; any other pair stays for the quoting rules.
                if (next != '\\')
                    out += '\\';
                out += next;
        }
    }
    return out;
}

// Field codes stand for files and URLs the launcher would pass: none here.
std::string withoutFieldCodes(const std::string& argument) {
    std::string out;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] == '%' && i + 1 < argument.size()) {
            // The increment consumes the code letter as well: "%U" vanishes and "%%" gives "%". A
            // lone "%" at the end is kept.
            if (argument[++i] == '%')
                out += '%';
            continue;
        }
        out += argument[i];
    }
    return out;
}
}  // namespace

bool isMainProgramRunning() {
    std::string path = socketPath();
    sockaddr_un address{};
    // The path must fit in sun_path together with its terminator, which the memcpy below copies
    // too.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // The socket file alone proves nothing, as it can outlast its process; a connection succeeds
    // only while something listens.
    if (socket.get() < 0 ||
        ::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return false;
    // The kernel supplies the peer's user id, so a listener run by another user does not count as
    // the main program.
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::getuid();
}

std::string ownPath() {
    std::string buffer(4096, '\0');
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminator and cuts a long path silently, so a completely filled buffer is
    // taken as cut.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return {};
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

// Applied three times, "/usr/libexec/parvonel/kovra-login-helper" becomes "/usr". The root stays
// "/", and a bare name gives an empty string.
std::string deletingLastPathComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    auto slash = trimmed.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : trimmed.substr(0, slash);
}

bool launchExecutable(const std::string& path) {
    return spawn({path}, false);
}

bool launchApplication(const std::string& tree) {
    std::ifstream entry(tree + "/share/applications/parvonel.desktop");
    std::string line;
    bool inMainGroup = false;
    // The first Exec line of the main group decides; those of other groups, such as desktop
    // actions, are passed over. A file that cannot be opened skips the loop and gives false.
    while (std::getline(entry, line)) {
        if (!line.empty() && line.front() == '[')
            inMainGroup = line == "[Desktop Entry]";
        else if (inMainGroup && line.rfind("Exec=", 0) == 0)
            return spawn(execArguments(line.substr(5)), true);
    }
    return false;
}

// Splits an Exec value into arguments: parvonel "a b" %U gives "parvonel" and "a b". Field codes
// are removed after splitting, so they cannot change where an argument ends.
std::vector<std::string> execArguments(const std::string& value) {
    const std::string text = unescapeString(value);
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t') {
            if (inArgument)
                arguments.push_back(withoutFieldCodes(current));
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            inArgument = true;
            // Blanks are ordinary text until the closing quote. Quoted and plain text that touch
            // form one argument: a"b c"d gives "ab cd".
            for (++i;; ++i) {
                // The empty list makes spawn refuse, so a malformed command is not run in part.
                if (i == text.size())
                    return {};  // no closing quote
                if (text[i] == '"')
                    break;
                // A backslash is dropped only before a quote, backtick, dollar sign or backslash;
                // before other characters it stays in the argument.
                if (text[i] == '\\' && i + 1 < text.size() &&
                    std::strchr("\"`$\\", text[i + 1]) != nullptr)
                    ++i;
                current += text[i];
            }
        } else {
            inArgument = true;
            current += c;
        }
    }
    if (inArgument)
        arguments.push_back(withoutFieldCodes(current));
    // A field code alone gives an empty argument: drop those.
    std::vector<std::string> kept;
    for (auto& argument : arguments) {
        if (!argument.empty())
            kept.push_back(std::move(argument));
    }
    return kept;
}

}  // namespace kovra

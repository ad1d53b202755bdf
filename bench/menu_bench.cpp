// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the real program as a player waits for it: from spawning
// `wakumoko --ranking FILE` to its main menu's first frame on the X server,
// side by side with a bare Qt window of the same size with a moving label
// (bench/bare_window), in the same run, taking turns. Both are measured with
// no session bus and with one of their own, then each one's CPU at its first
// frame, its idle CPU and its peak memory.
//
//   xvfb-run -a build/bench/menu_bench [--runs 15] [--seconds 2] [--warmup 1] [--program PATH]
//                                      [--against PATH]
//
// --program measures another build of the program (e.g. one from before a
// change) in place of the one beside this bench; --against measures another
// build in place of the bare window, so that two builds take turns in one run.
//
// The frame is seen from outside: this program watches the X server for the
// windows the child creates (X DAMAGE on each), and the first drawing into a
// viewable window of the child's is the first frame. Nothing in the programs
// measured knows it is measured.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

double nowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

const char* textOption(int argc, char** argv, const char* name, const char* fallback) {
    const char* value = fallback;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], name))
            value = argv[++i];
    return value;
}

int intOption(int argc, char** argv, const char* name, int fallback) {
    int value = fallback;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], name))
            value = std::atoi(argv[++i]);
    return value;
}

// The processor time a process's live threads have used so far, in ms, as
// the scheduler counts it (to the nanosecond, where /proc/PID/stat counts
// ticks).
double cpuMsOf(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double ns = 0;
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
            double onCpu = 0;
            if (in >> onCpu)
                ns += onCpu;
        }
        closedir(dir);
    }
    return ns / 1e6;
}

// A process's peak resident memory so far, in MiB.
double peakMbOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// A session bus of the bench's own, as a desktop session has one.
class SessionBus {
  public:
    SessionBus() {
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!out)
            return;
        char line[512];
        if (std::fgets(line, sizeof line, out))
            address_ = std::string(line, strcspn(line, "\n"));
        if (std::fgets(line, sizeof line, out))
            pid_ = std::atoi(line);
        pclose(out);
    }
    ~SessionBus() {
        if (pid_ > 0)
            kill(pid_, SIGTERM);
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    const std::string& address() const { return address_; }

  private:
    std::string address_;
    pid_t pid_ = -1;
};

struct Sample {
    double startupMs = 0, startupCpuMs = 0, idleCpuPerS = 0, peakMb = 0;
    bool ok = false;
};

class Display {
  public:
    Display() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present)
            return;
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(connection_,
                                            xcb_damage_query_version(connection_, 1, 1), nullptr));
        // Told of every window created at the top.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        pidAtom_ = atom("_NET_WM_PID");
        usable_ = true;
    }
    ~Display() { xcb_disconnect(connection_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
    bool usable() const { return usable_; }

    // Spawns `argv` with `env`; waits for its first frame (at most
    // `timeoutMs`), then `seconds` more of idling; ends it at once (SIGKILL,
    // so that no clean-up counts).
    Sample measure(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   int seconds, double timeoutMs) {
        std::vector<char*> args, vars;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& v : env)
            vars.push_back(const_cast<char*>(v.c_str()));
        vars.push_back(nullptr);
        xcb_flush(connection_);
        Sample s;
        pid_t pid = -1;
        const double spawned = nowMs();
        if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), vars.data()) != 0) {
            std::fprintf(stderr, "menu_bench: cannot start %s\n", args[0]);
            return s;
        }
        const double framed = waitForFirstFrame(pid, spawned + timeoutMs);
        double idleCpuMs = 0;
        if (framed > 0) {
            s.startupMs = framed - spawned;
            if (seconds > 0) {
                const double before = cpuMsOf(pid);
                std::this_thread::sleep_for(std::chrono::seconds(seconds));
                idleCpuMs = cpuMsOf(pid) - before;
                s.idleCpuPerS = idleCpuMs / seconds;
            }
            s.peakMb = peakMbOf(pid);
            s.ok = true;
        } else {
            std::fprintf(stderr, "menu_bench: no frame from %s\n", args[0]);
        }
        kill(pid, SIGKILL);
        int status = 0;
        rusage used{};
        wait4(pid, &status, 0, &used);
        // Every thread's time, those that ended before the frame too, less
        // the idle time after it.
        s.startupCpuMs = (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3 +
                         (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3 - idleCpuMs;
        drain();
        return s;
    }

  private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        free(r);
        return a;
    }

    // Whether `window` is mapped and all its ancestors too (a window manager
    // maps it inside a frame of its own).
    bool isViewable(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* r = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool viewable = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        free(r);
        return viewable;
    }

    pid_t pidOf(xcb_window_t window) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = -1;
        if (r && xcb_get_property_value_length(r) >= 4)
            pid = pid_t(*static_cast<uint32_t*>(xcb_get_property_value(r)));
        free(r);
        return pid;
    }

    // The time the first drawing reached a window of `pid`'s on the screen, or 0.
    double waitForFirstFrame(pid_t pid, double deadline) {
        std::set<xcb_window_t> watched; // windows at the top, watched from creation
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const double at = nowMs();
                const uint8_t type = event->response_type & 0x7f;
                std::unique_ptr<xcb_generic_event_t, decltype(&free)> owned(event, &free);
                if (type == XCB_CREATE_NOTIFY) {
                    const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
                    if (e->parent == root_) {
                        // Watched before it can draw, so no drawing is missed.
                        xcb_damage_create(connection_, xcb_generate_id(connection_), e->window,
                                          XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                        watched.insert(e->window);
                    }
                } else if (type == damageEvent_) {
                    const auto* e = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                    if (watched.count(e->drawable) && isViewable(e->drawable) &&
                        pidOf(e->drawable) == pid)
                        return at;
                }
                xcb_flush(connection_);
            }
            if (xcb_connection_has_error(connection_))
                return 0;
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return 0; // ended without a frame
            const double left = deadline - nowMs();
            if (left <= 0)
                return 0;
            poll(&fd, 1, int(std::min(left, 100.0)) + 1);
        }
    }

    void drain() {
        sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            free(event);
    }

    // A round trip: every event the server sent before it has arrived.
    void sync() {
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damageEvent_ = 0;
    xcb_atom_t pidAtom_ = XCB_NONE;
    bool usable_ = false;
};

// This process's environment with the session bus at `bus`. With no address
// at all, libdbus would start a bus for the display the first time (dbus-launch
// --autolaunch) and every later run would find it: "disabled:" says there is
// none.
std::vector<std::string> environmentWith(const std::string& bus) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DBUS_SESSION_BUS_ADDRESS=", 25) != 0)
            env.emplace_back(*e);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
    return env;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = std::max(1, intOption(argc, argv, "--runs", 15));
    const int seconds = std::max(0, intOption(argc, argv, "--seconds", 2));
    const int warmup = std::max(0, intOption(argc, argv, "--warmup", 1));
    Display display;
    if (!display.usable()) {
        std::fprintf(stderr, "menu_bench: needs an X display with the DAMAGE extension "
                             "(xvfb-run -a build/bench/menu_bench)\n");
        return 1;
    }
    char scratch[] = "/tmp/menu_bench.XXXXXX";
    if (!mkdtemp(scratch)) {
        std::perror("menu_bench: mkdtemp");
        return 1;
    }
    const std::string workbook = std::string(scratch) + "/ランキング.xlsx";
    const char* against = textOption(argc, argv, "--against", nullptr);
    const std::vector<std::string> programs[2] = {
        against ? std::vector<std::string>{against, "--ranking", workbook}
                : std::vector<std::string>{WAKUMOKO_BARE_WINDOW},
        {textOption(argc, argv, "--program", WAKUMOKO_PROGRAM), "--ranking", workbook},
    };
    const char* names[2] = {against ? "--against" : "bare Qt window", "wakumoko"};

    SessionBus bus;
    if (bus.address().empty())
        std::fprintf(stderr, "menu_bench: no dbus-daemon; measuring without a session bus only\n");
    struct Mode {
        const char* name;
        std::vector<std::string> env;
    };
    std::vector<Mode> modes = {{"none", environmentWith("disabled:")}};
    if (!bus.address().empty())
        modes.push_back({"own bus", environmentWith(bus.address())});

    std::printf("runs %d (after %d unrecorded), idle %d s each, display %s\n", runs, warmup,
                seconds, std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "?");
    // Every run of a round takes its turn, so that whatever else the machine
    // is doing weighs on all of them alike.
    std::vector<Sample> samples[2][2];
    for (int round = -warmup; round < runs; ++round)
        for (size_t m = 0; m < modes.size(); ++m)
            for (int k = 0; k < 2; ++k) {
                const Sample s =
                    display.measure(programs[k], modes[m].env, round < 0 ? 0 : seconds, 30000);
                if (!s.ok)
                    return 1;
                if (round >= 0)
                    samples[m][k].push_back(s);
            }

    // Medians, and the fastest start-up: on a busy machine the fastest run
    // is the one least disturbed.
    std::printf("session bus  window           start-up to first frame (ms)  fastest (ms)  "
                "its CPU (ms)  idle CPU (ms per s)  peak RSS (MiB)\n");
    const auto column = [](const std::vector<Sample>& v, double Sample::*field) {
        std::vector<double> values;
        for (const Sample& s : v)
            values.push_back(s.*field);
        return median(values);
    };
    const auto fastest = [](const std::vector<Sample>& v) {
        double best = v.empty() ? 0 : v.front().startupMs;
        for (const Sample& s : v)
            best = std::min(best, s.startupMs);
        return best;
    };
    for (size_t m = 0; m < modes.size(); ++m) {
        for (int k = 0; k < 2; ++k)
            std::printf("%-12s %-16s %29.1f %13.1f %13.1f %20.2f %15.1f\n", modes[m].name, names[k],
                        column(samples[m][k], &Sample::startupMs), fastest(samples[m][k]),
                        column(samples[m][k], &Sample::startupCpuMs),
                        column(samples[m][k], &Sample::idleCpuPerS),
                        column(samples[m][k], &Sample::peakMb));
        // The wall-clock ratio is the one a player feels; the processor time
        // varies less on a busy machine.
        const auto ratio = [&](double Sample::*field) {
            return column(samples[m][1], field) / column(samples[m][0], field);
        };
        std::printf("%-12s wakumoko / %s: start-up %.2f x (fastest %.2f x, CPU %.2f x), "
                    "peak memory %.2f x\n",
                    modes[m].name, against ? "against" : "bare", ratio(&Sample::startupMs),
                    fastest(samples[m][1]) / fastest(samples[m][0]), ratio(&Sample::startupCpuMs),
                    ratio(&Sample::peakMb));
    }
    std::remove(workbook.c_str());
    rmdir(scratch);
    return 0;
}

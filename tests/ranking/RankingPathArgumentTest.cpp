// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook path given to the program with --ranking, as the bytes a shell passes: a path
// that Qt's UTF-8 text cannot carry is refused rather than turned into another path.

#include "book/RankingBook.h"
#include "store/XlsxTestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace store {
namespace {

struct Finished {
    int exitCode = -1; // -1 when the program did not exit normally
    QByteArray out, err;
};

QByteArray readAll(int fd) {
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    return bytes;
}

// Runs the program with `arguments` exactly as given, byte for byte (the tests' environment
// has the offscreen platform), and the environment's variables with `settings` ("NAME=value",
// "NAME=" to remove one) in place.
Finished runWithBytes(const std::vector<QByteArray>& arguments,
                      const std::vector<QByteArray>& settings = {}) {
    std::vector<QByteArray> variables;
    for (char** e = environ; *e; ++e)
        variables.emplace_back(*e);
    for (const QByteArray& setting : settings) {
        const QByteArray name = setting.left(setting.indexOf('=') + 1);
        std::erase_if(variables, [&](const QByteArray& v) { return v.startsWith(name); });
        if (setting.size() > name.size())
            variables.push_back(setting);
    }
    std::vector<char*> envp;
    for (QByteArray& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(WAKUMOKO_BINARY)};
    for (const QByteArray& a : arguments)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    ::posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, WAKUMOKO_BINARY, &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]), ::close(err[1]);
    Finished finished;
    finished.out = readAll(out[0]); // the program writes little: one pipe cannot fill up
    finished.err = readAll(err[0]);
    ::close(out[0]), ::close(err[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return finished;
    finished.exitCode = WEXITSTATUS(status);
    return finished;
}

// The names in a folder as bytes, whatever their encoding.
std::set<std::string> namesIn(const QByteArray& folder) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

TEST(RankingPathArgument, APathThatIsNotUtf8IsRefusedAndNothingElseIsReadOrCreated) {
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    const QByteArray latin1Folder = base + "/latin\xe9"; // "latiné" as Latin-1 bytes
    // A workbook with an entry, made under a UTF-8 name and moved to the Latin-1 one.
    const QString made = dir.filePath("made.xlsx");
    ASSERT_TRUE(RankingBook(made).modify([](Sheet& s) { s.setText(2, 2, "たろう"); }, 0).ok());
    const QByteArray workbook = test::readFile(made);
    ASSERT_EQ(::mkdir(latin1Folder.constData(), 0755), 0);
    ASSERT_EQ(::rename(QFile::encodeName(made).constData(), (latin1Folder + "/r.xlsx").constData()),
              0);
    const std::set<std::string> before = namesIn(base);

    for (const std::vector<QByteArray>& arguments :
         {std::vector<QByteArray>{"--print-ranking", "--ranking", latin1Folder + "/r.xlsx"},
          std::vector<QByteArray>{"--ranking=" + latin1Folder + "/new.xlsx", "--print-ranking"}}) {
        SCOPED_TRACE(arguments.front().toStdString());
        const Finished run = runWithBytes(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains("--ranking: the path is not valid UTF-8")) << run.err.data();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.data();
    }
    EXPECT_EQ(namesIn(base), before) << "no folder named with U+FFFD";
    EXPECT_EQ(namesIn(latin1Folder), std::set<std::string>{"r.xlsx"});
    const int fd = ::open((latin1Folder + "/r.xlsx").constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(readAll(fd), workbook);
    ::close(fd);
    // QTemporaryDir cannot name these to remove them.
    ::unlink((latin1Folder + "/r.xlsx").constData());
    ::rmdir(latin1Folder.constData());
}

TEST(RankingPathArgument, ADefaultFolderNamedNotInUtf8IsRefusedNamingTheVariableToFix) {
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    const QByteArray bad = base + "/home\xff"; // ends in a byte UTF-8 never has
    ASSERT_EQ(::mkdir(bad.constData(), 0755), 0);
    const struct Case {
        std::vector<QByteArray> settings;
        QByteArray err; // what stderr holds
    } cases[] = {
        {{"HOME=" + bad, "XDG_DATA_HOME=", "LANGUAGE="},
         "wakumoko: HOME is not valid UTF-8, so the rankings' folder cannot be found: set HOME "
         "to a UTF-8 path, or choose a workbook with --ranking\n"},
        {{"HOME=" + base, "XDG_DATA_HOME=" + bad, "LANGUAGE="},
         "wakumoko: XDG_DATA_HOME is not valid UTF-8"},
        {{"HOME=" + bad, "XDG_DATA_HOME=", "LANGUAGE=ja"}, "HOME \xe3\x81\x8c UTF-8"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.settings.front().toStdString() + " " + k.settings[1].toStdString());
        std::vector<QByteArray> settings = k.settings;
        settings.push_back("LC_ALL=C.UTF-8");
        const Finished run = runWithBytes({"--print-ranking"}, settings);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(k.err)) << run.err.data();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.data();
    }
    EXPECT_EQ(namesIn(bad), std::set<std::string>{}) << "nothing made under the odd name";
    EXPECT_EQ(namesIn(base), std::set<std::string>{"home\xff"}) << "nor under another";
    ::rmdir(bad.constData());
}

} // namespace
} // namespace store

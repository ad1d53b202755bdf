// SPDX-License-Identifier: GPL-3.0-or-later
// The beep's event sound, which libcanberra plays on the beeper's own thread:
// where no sound system or sound device opens, the beep is the X bell, and
// nothing of the failure reaches the terminal.

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

TEST(EventSound, WhereNoSoundOpensTheBeepIsTheXBellWithoutAWordOnTheTerminal) {
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> environment;
    } cases[] = {
        // ALSA reports the device it cannot open through its error handler,
        // as it does on a machine without a sound card or sound server.
        {"a sound device that does not open",
         {{"CANBERRA_DRIVER", "alsa"}, {"CANBERRA_DEVICE", "wakumoko-no-such-device"}}},
        {"a sound system that is not installed", {{"CANBERRA_DRIVER", "wakumoko-no-such-driver"}}},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const auto& [name, value] : c.environment)
            environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        QProcess beeps;
        beeps.setProcessEnvironment(environment);
        beeps.start(QStringLiteral(TOOL_play_beeps), {});
        ASSERT_TRUE(beeps.waitForFinished(60000)) << c.what;
        EXPECT_EQ(beeps.exitCode(), 0) << c.what;
        EXPECT_EQ(beeps.readAllStandardOutput().toStdString(), "X bell\n") << c.what;
        const QString said = QString::fromLocal8Bit(beeps.readAllStandardError());
        EXPECT_FALSE(said.contains(QStringLiteral("ALSA"))) << c.what << ":\n"
                                                            << said.toStdString();
    }
}

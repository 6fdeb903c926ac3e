#pragma once
// Launch from the laboratory product: Quarendel starts this program through the "orbilex" URL
// protocol. The user is asked once; "Yes" registers the protocol at once as the user's own link
// handler (a desktop entry made the default for x-scheme-handler/orbilex), which needs no elevation.
// The answer and the outcome are kept in [Config] of the program ini:
//   WebLaunchAsked   the user was asked (cleared by "Reset", so the next start asks again)
//   WebLaunchWanted  the protocol was registered
//   CheckRegistry    written false when the user declined

#include <QString>

inline constexpr char weblaunchprotocol[] = "orbilex";

// The messages, from the main window's message table.
struct tweblaunchtexts {
    QString question = QStringLiteral("Allow launch from Quarendel?");
    QString registered =
        QStringLiteral("The option for launching from Quarendel is set, please relaunch orbilex");
    QString failed = QStringLiteral("Failed");
};

class tweblaunch
{
public:
    enum class toutcome {
        unchanged,  // nothing asked: the registration stays as found
        declined,   // asked and declined
        registered, // registered and reported; the main window closes
        failed      // the registration failed and was reported; the main window closes as well
    };

    // tracerini: the program ini; programpath: the program file the protocol starts.
    tweblaunch(QString tracerini, QString programpath);

    // The check of a laboratory that may launch the program. Asks (through the dialog layer) when
    // the user was never asked and the protocol is not registered yet; elevated (the ELEVATED switch)
    // registers without asking.
    toutcome check(bool elevated, const tweblaunchtexts &texts = {});

    bool asked() const { return m_asked; }   // shows the "Quarendel to launch Orbilex" panel
    bool wanted() const { return m_wanted; } // shows the web-launch list

    static bool closeswindow(toutcome outcome)
    {
        return outcome == toutcome::registered || outcome == toutcome::failed;
    }
    // "Failed", a line break and the question.
    static QString failedmessage(const tweblaunchtexts &texts);
    // "Reset": [Config] WebLaunchAsked := false.
    static bool reset(const QString &tracerini);

private:
    toutcome registerprotocol(const tweblaunchtexts &texts);

    QString m_tracerini;
    QString m_programpath;
    bool m_asked = false;
    bool m_wanted = false;
};

#include "EWCApplication.h"

#include <QApplication>
#include <QScreen>

#include "AboutFrm.h"
#include "ApplicationError.h"
#include "MainFrm.h"
#include "UserPrompts.h"

std::string TEWCApplication::DefaultLockPath()
{
    return TInstanceLock::DefaultPath("EWC");
}

TEWCApplication::TEWCApplication(std::string lockPath, TDocumentPlaces places)
    : Lock(std::move(lockPath)), Places(std::move(places))
{
}

TEWCApplication::~TEWCApplication() = default;

bool TEWCApplication::Start()
{
    // A lock that cannot be made at all (no writable folder) must not keep the program
    // from starting; only another running instance does.
    if (!Lock.TryAcquire() && Lock.HeldElsewhere()) {
        if (!StartupFiles.isEmpty() && TInstanceChannel::Send(Lock.Path(), StartupFiles)) {
            FilesHandedOver = true;
            return false;
        }
        UserPrompts().ShowMessage(nullptr, QStringLiteral("程序已经运行"), WarningCaption);
        return false;
    }
    Main = std::make_unique<TMainForm>(Places);
    About = new TAboutBox(Main.get());
    Main->SetAboutBox(About);
    Main->SetStartupFiles(StartupFiles);
    // Only with the lock held is the channel ours; without one, later starts are refused
    // as before.
    if (Lock.Held()) {
        Channel = new TInstanceChannel(Main.get());
        TMainForm* main = Main.get();
        Channel->SetFileHandler([main](const QString& file) {
            if (main->isMinimized())
                main->showMaximized();
            main->raise();
            main->activateWindow();
            RunCommand(main, [main, file] { main->OpenProjectFile(file); });
        });
        Channel->Listen(Lock.Path());
    }
    return true;
}

int TEWCApplication::Run()
{
    if (!Start())
        return 0;
    // Centred for when the user restores it from maximised.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        Main->move(screen->availableGeometry().center() - Main->rect().center());
    Main->showMaximized();
    return QApplication::exec();
}

#include "EWCApplication.h"

#include <QApplication>
#include <QScreen>

#include "AboutFrm.h"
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
        UserPrompts().ShowMessage(nullptr, QStringLiteral("程序已经运行"), WarningCaption);
        return false;
    }
    Main = std::make_unique<TMainForm>(Places);
    About = new TAboutBox(Main.get());
    Main->SetAboutBox(About);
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

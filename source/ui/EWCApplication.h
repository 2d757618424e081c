// Start-up: one instance at a time, the main window and the About box, and the message
// loop until the main window closes.
#pragma once

#include <memory>
#include <string>

#include <QStringList>

#include "InstanceChannel.h"
#include "InstanceLock.h"
#include "ProjectDocument.h"

class TAboutBox;
class TMainForm;

class TEWCApplication {
public:
    // The lock named "EWC" for this user.
    static std::string DefaultLockPath();

    explicit TEWCApplication(std::string lockPath = DefaultLockPath(),
                             TDocumentPlaces places = TDocumentPlaces::Default());
    ~TEWCApplication();
    TEWCApplication(const TEWCApplication&) = delete;
    TEWCApplication& operator=(const TEWCApplication&) = delete;

    // Takes the lock and creates the windows. When another instance holds the lock, shows
    // "程序已经运行" and returns false without a window.
    bool Start();
    // Start, show the main window and run the message loop; the exit code.
    int Run();

    // Project files to open at start (as a file manager passes them). When another
    // instance runs, Start hands them to it instead of refusing.
    void SetStartupFiles(const QStringList& files) { StartupFiles = files; }
    // Start returned false because the files went to the running instance.
    bool HandedOver() const { return FilesHandedOver; }

    TMainForm* MainForm() const { return Main.get(); }
    TAboutBox* AboutBox() const { return About; }

private:
    TInstanceLock Lock;
    TInstanceChannel* Channel = nullptr;  // the main window owns it
    QStringList StartupFiles;
    bool FilesHandedOver = false;
    TDocumentPlaces Places;
    std::unique_ptr<TMainForm> Main;
    TAboutBox* About = nullptr;  // a dialog of the main window, which owns it
};

// A lock held by one running program at a time, named like a system mutex. The system
// releases it when its owner ends, however it ends, so a crashed instance never blocks
// the next start.
#pragma once

#include <string>

class TInstanceLock {
public:
    // The lock of the given name for this user: in $XDG_RUNTIME_DIR when there is one,
    // else in the system's temporary folder with the user id in the name.
    static std::string DefaultPath(const std::string& name);

    explicit TInstanceLock(std::string path);
    // Releases the lock if held.
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Takes the lock unless another holder has it. False when it is held elsewhere or
    // cannot be created (the reason then in Error()).
    bool TryAcquire();
    bool Held() const { return Handle >= 0; }
    // The last TryAcquire failed because another holder has the lock.
    bool HeldElsewhere() const { return Busy; }
    void Release();
    const std::string& Path() const { return LockPath; }
    const std::string& Error() const { return LastError; }

private:
    std::string LockPath;
    std::string LastError;
    int Handle = -1;
    bool Busy = false;
};

#pragma once
// When the launcher starts and ends the saver, from what the desktop reports
// (idle, active, idle inhibited) and what became of the saver. Knows nothing
// of processes or desktops, so every order of events can be played through.

enum class SaverAction { None, Start, Stop };

class SaverSchedule {
public:
    // The session has been idle for the launcher's delay.
    SaverAction SessionIdle();
    // The desktop saw input: the idle period is over.
    SaverAction SessionActive();
    // Something (a video playing, say) asks the desktop not to go idle.
    SaverAction Inhibited(bool inhibited);
    // The saver could not be started: nothing more until the next idle period.
    SaverAction StartFailed();
    // The saver has ended, by itself or because it was told to.
    SaverAction SaverEnded();

    bool SaverRunning() const { return running; }

private:
    SaverAction Next();

    bool idle = false;
    bool inhibited = false;
    bool running = false;    // started and not yet seen to end
    bool stopping = false;   // told to end, and not yet ended
    // One start per idle period: a saver that fails, crashes or ends on its
    // own is not started again until the session has been active and idle.
    bool startedThisPeriod = false;
};

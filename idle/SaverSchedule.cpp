#include "idle/SaverSchedule.h"

SaverAction SaverSchedule::SessionIdle() {
    idle = true;
    return Next();
}

SaverAction SaverSchedule::SessionActive() {
    idle = false;
    startedThisPeriod = false;
    return Next();
}

SaverAction SaverSchedule::Inhibited(bool value) {
    inhibited = value;
    return Next();
}

SaverAction SaverSchedule::StartFailed() {
    return SaverEnded();
}

SaverAction SaverSchedule::SaverEnded() {
    running = false;
    stopping = false;
    return Next();
}

SaverAction SaverSchedule::Next() {
    if (running) {
        // A saver already on the screen stays until input, inhibited or not:
        // the user is away either way.
        if (!idle && !stopping) {
            stopping = true;
            return SaverAction::Stop;
        }
        return SaverAction::None;
    }
    if (idle && !inhibited && !startedThisPeriod) {
        startedThisPeriod = true;
        running = true;
        return SaverAction::Start;
    }
    return SaverAction::None;
}

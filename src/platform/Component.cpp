/*
 * Passes routine calls to the host's runner with the component as owner, so its destructor can
 * stop whatever it still has running.
 */
#include "platform/Component.h"

#include "platform/RoutineRunner.h"
#include "platform/SceneHost.h"

namespace sw {

Component::~Component() {
    StopAllRoutines();
}

Engine& Component::GetEngine() const {
    return host_->HostEngine();
}

RoutineId Component::StartRoutine(Routine r) {
    return host_->Routines().Start(std::move(r), this);
}

void Component::StopRoutine(RoutineId id) {
    host_->Routines().Stop(id);
}

void Component::StopAllRoutines() {
    // The destructor also comes through here for a component whose tree has no host.
    if (host_) host_->Routines().StopAllOf(this);
}

} // namespace sw

#pragma once
// Behaviour attached to an element. The engine calls the hooks:
//   OnCreate()     when the component is created, before any component's first frame
//   OnFirstFrame() at the start of the first frame after its creation
//   OnPause(bool)  when the application is paused (true) or resumed (false)
// Routines started by a component belong to it and are destroyed with it.

#include "platform/Routine.h"

namespace sw {

class Element;
class Engine;

class Component {
  public:
    virtual ~Component();
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void OnCreate() {}
    virtual void OnFirstFrame() {}
    virtual void OnPause(bool /*paused*/) {}

    Element& GetElement() const { return *element_; }
    Engine& GetEngine() const;
    // A sibling component on the same element.
    template <class T> T* Get() const;

    RoutineId StartRoutine(Routine r);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

  private:
    friend class Element;
    friend class Engine;
    Element* element_ = nullptr;
    bool created_ = false;
    bool started_ = false;
};

} // namespace sw

#include "platform/Element.h"

namespace sw {
template <class T> T* Component::Get() const {
    return element_->GetComponent<T>();
}
} // namespace sw

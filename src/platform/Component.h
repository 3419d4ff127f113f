#pragma once
// Behaviour attached to an element. The engine calls the hooks:
//   OnCreate()     when the component is created, before any component's first frame
//   OnFirstFrame() at the start of the first frame after its creation
//   OnPause(bool)  when the application is paused (true) or resumed (false)
// Routines started by a component belong to it and are destroyed with it.
//
// A component sits below the element that carries it: what it needs of the element (its siblings,
// the tree's host) is handed to it when it is attached, so this header knows no element.

#include "platform/Routine.h"

#include <memory>
#include <vector>

namespace sw {

class Element;
class Engine;
class SceneHost;
class Component;

using ComponentList = std::vector<std::unique_ptr<Component>>;

// The first component of the list that is a T, or null.
template <class T> T* FindComponent(const ComponentList& list) {
    for (const auto& c : list)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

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
    template <class T> T* Get() const { return FindComponent<T>(*siblings_); }

    RoutineId StartRoutine(Routine r);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

  private:
    friend class Element;
    friend class Engine;
    Element* element_ = nullptr;
    const ComponentList* siblings_ = nullptr; // the element's components, this one among them
    SceneHost* host_ = nullptr;               // the tree's host; null on a tree without one
    bool created_ = false;
    bool started_ = false;
};

} // namespace sw

// Reference-counted interfaces shared by the two engine libraries and the program: a held
// reference, and the counting that an implementation inherits. Standard C++ only.
#pragma once

#include <cstddef>
#include <utility>

// A held reference to any object with AddRef and Release.
template <class T>
class TInterfacePtr {
public:
    TInterfacePtr() noexcept = default;
    TInterfacePtr(std::nullptr_t) noexcept {}
    // Takes a new reference.
    TInterfacePtr(T* object) noexcept : Object(object)
    {
        if (Object)
            Object->AddRef();
    }
    TInterfacePtr(const TInterfacePtr& other) noexcept : TInterfacePtr(other.Object) {}
    TInterfacePtr(TInterfacePtr&& other) noexcept : Object(std::exchange(other.Object, nullptr))
    {
    }
    template <class U>
    TInterfacePtr(const TInterfacePtr<U>& other) noexcept : TInterfacePtr(other.Get())
    {
    }
    ~TInterfacePtr()
    {
        if (Object)
            Object->Release();
    }
    TInterfacePtr& operator=(TInterfacePtr other) noexcept
    {
        std::swap(Object, other.Object);
        return *this;
    }
    // Adopts a reference the caller already owns (as returned by a factory).
    static TInterfacePtr Adopt(T* object) noexcept
    {
        TInterfacePtr result;
        result.Object = object;
        return result;
    }
    T* Get() const noexcept { return Object; }
    T* operator->() const noexcept { return Object; }
    T& operator*() const noexcept { return *Object; }
    explicit operator bool() const noexcept { return Object != nullptr; }
    friend bool operator==(const TInterfacePtr& a, const TInterfacePtr& b) noexcept
    {
        return a.Object == b.Object;
    }
    friend bool operator==(const TInterfacePtr& a, std::nullptr_t) noexcept { return !a.Object; }

private:
    T* Object = nullptr;
};

// The counting of an implementation. Engine objects belong to the thread that made them,
// so the count is a plain integer.
template <class TInterface>
class TRefCounted : public TInterface {
public:
    void AddRef() noexcept override { ++RefCount; }
    void Release() noexcept override
    {
        if (--RefCount == 0)
            delete this;
    }

protected:
    TRefCounted() = default;
    TRefCounted(const TRefCounted&) = delete;
    TRefCounted& operator=(const TRefCounted&) = delete;

private:
    int RefCount = 0;
};

#pragma once
// A shared library (a DLL on Windows) loaded by its full path, its functions looked up by name;
// unloaded when the object goes.

#include <string>

namespace platform {

class Library {
public:
    Library() = default;
    ~Library();
    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // On failure nothing is loaded and Error() gives the system's reason.
    static Library Load(const std::string& path);

    bool Loaded() const { return module_ != nullptr; }
    // The exported function or object of that name, or null.
    void* Symbol(const char* name) const;
    const std::string& Error() const { return error_; }
    void Unload();

private:
    void* module_ = nullptr;
    std::string error_;
};

// The folder part of a module's or file's path, with its trailing separator (either slash), or
// empty when the path names no folder.
std::string FolderOf(const std::string& path);

}  // namespace platform

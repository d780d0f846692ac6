#pragma once
// Text values by key, kept across launches in a small file in the library
// folder, written atomically on every set so that ending the process loses nothing.
#include <optional>
#include <string>

namespace platform {

class UserDefaults {
public:
    static UserDefaults& standard();
    explicit UserDefaults(std::string filePath);

    std::optional<std::string> stringForKey(const std::string& key) const;
    // An absent value removes the entry.
    void setString(const std::string& key, const std::optional<std::string>& value);
    void removeObject(const std::string& key) { setString(key, std::nullopt); }

private:
    std::string path_;
};

}  // namespace platform

#pragma once
// The application's standard folders and the file operations the start-up and
// the web content update use. Paths are absolute; text files are UTF-8. Where an
// operation takes `error`, a failure writes its description there (when given).
#include <optional>
#include <string>

class dravoFile {
public:
    static std::string dirResource();
    static std::string dirHome();
    static std::string dirDoc();
    static std::string dirLib();
    static std::string dirCache();
    static std::string dirTmp();

    // Creates the folder with its missing parents; an existing folder is success.
    static bool createDir(const std::string& path, std::string* error = nullptr);
    // Creates an empty file, replacing the content of an existing one.
    static bool createFile(const std::string& path);
    // Replaces the file in one step, through a temporary file beside it.
    static bool writeFile(const std::string& path, const std::string& content, std::string* error = nullptr);
    // Absent when the file is missing, unreadable or not valid UTF-8.
    static std::optional<std::string> readFile(const std::string& path);
    // Removes a file, or a folder with everything in it; false when nothing is there.
    static bool deleteFile(const std::string& path, std::string* error = nullptr);
    // A file or a folder, symbolic links followed.
    static bool ExistFile(const std::string& path);
    // Logs "Key: <name> for value: <value>" per attribute of the item (not followed if a link).
    static void fileAttriutes(const std::string& path, std::string* error = nullptr);
    // Copies a file or a folder tree to `to`, which names the new item; never
    // replaces or merges into an existing item.
    static bool copy(const std::string& from, const std::string& to, std::string* error = nullptr);
    // Moves or renames; never replaces an existing item.
    static bool move(const std::string& from, const std::string& to, std::string* error = nullptr);
};

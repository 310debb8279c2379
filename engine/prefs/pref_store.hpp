#pragma once
// The preference store: a flat map from string keys to typed values (32-bit int, 32-bit float, string)
// that outlives the process. Game code reaches it through PlayerPrefs; tests hand PlayerPrefs a
// MemoryPrefStore, the application a SqlitePrefStore in the user's data folder.
//
// Every getter takes the value a caller wants when the key is missing. A key that holds a value of
// another type reads as that default too, so a reader never misinterprets what a different writer stored.
// The store reports no errors to its callers: problems go to the log and the store stays usable.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zen {

class PrefStore {
public:
    // Index order matches the variant alternatives.
    enum class Type { Int, Float, String };
    using Value = std::variant<std::int32_t, float, std::string>;

    PrefStore() = default;
    virtual ~PrefStore() = default;
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    int getInt(std::string_view key, int def = 0);
    float getFloat(std::string_view key, float def = 0.0f);
    std::string getString(std::string_view key, std::string_view def = "");

    void setInt(std::string_view key, int value);
    // NaN has no stored form (SQLite turns it into NULL); it is refused with a warning and the old
    // value stays, in every store alike.
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);

    // The stored value with its type, or nothing when the key is absent or its value unusable. For
    // readers that tell "absent" from "holds something else" (a profile check, a type probe).
    std::optional<Value> value(std::string_view key) { return read(key); }
    static const char* typeName(const Value& value);

    // Logs a warning about `key` unless this store has already said exactly that about it; rewriting the
    // key lets the same warning out again. For problems met on every read (a value out of range, a value
    // of the wrong type), which would otherwise fill the log once a frame.
    void warnOnce(std::string_view key, const std::string& message);

    virtual bool hasKey(std::string_view key) = 0;
    virtual void deleteKey(std::string_view key) = 0;
    virtual void deleteAll() = 0;
    // Every key, sorted bytewise.
    virtual std::vector<std::string> keys() = 0;

    // True when written values survive the process.
    virtual bool persistent() const { return false; }
    // Empty while every write reaches the place the store keeps its values; otherwise, in words the
    // player can read, why progress is not being saved.
    virtual std::string saveProblem() const { return {}; }
    // Keeps a copy of what the store holds beside it before a change that cannot be undone, tagged with
    // `why` ("before-first-run"); the copy's path, or empty when none was made (the log says why).
    virtual std::string keepCopy(std::string_view /*why*/) { return {}; }

protected:
    // The stored value, or nothing when the key is absent or its stored value is unusable.
    virtual std::optional<Value> read(std::string_view key) = 0;
    virtual void write(std::string_view key, const Value& value) = 0;

private:
    void forgetWarnings(std::string_view key);
    // Stands in for the reader's default when the stored value has another type, and says so once.
    void warnWrongType(std::string_view key, const Value& stored, Type wanted);

    std::map<std::string, std::set<std::string>, std::less<>> warned_;
};

// Lives and dies with the object; for tests and as the last-resort fallback.
class MemoryPrefStore final : public PrefStore {
public:
    bool hasKey(std::string_view key) override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override;
    std::vector<std::string> keys() override;

protected:
    std::optional<Value> read(std::string_view key) override;
    void write(std::string_view key, const Value& value) override;

private:
    std::map<std::string, Value, std::less<>> values_;
};

// One SQLite file. Its format is part of the product (tools and support read it):
//
//   CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL,
//                      type TEXT NOT NULL CHECK (type IN ('int','float','string')),
//                      value NOT NULL);
//
// ints are stored as INTEGER, floats as REAL, strings as TEXT. The file is in WAL mode with
// synchronous=NORMAL and every write is its own committed transaction: a write that returned survives
// the process being killed at any later moment (the WAL is in the OS's hands once the commit returns);
// a power cut can lose the last few writes but never leaves a half-written file. FULL would add an
// fsync per write, milliseconds on phone flash, for settings that are rewritten all the time.
// The file and its -wal/-shm companions are readable by their owner only (0600).
//
// One process writes a profile at a time: the store holds the profile's lock (ProfileLock) for its life.
// When the file cannot be written (another copy of the game holds the lock, the file or its folder is
// read-only, the disk is full), the store holds the profile's values in memory instead: the player sees
// their progress, saveProblem() says it is not being saved, and the store keeps trying. It saves only
// onto the very values it read, so it never writes over progress another process made meanwhile.
class ProfileLock;

class SqlitePrefStore final : public PrefStore {
public:
    using Values = std::map<std::string, Value, std::less<>>;

    // Never fails. Creates the parent folders and the file as needed. A file that is not a sound store
    // of the format above (not SQLite, damaged, another schema, rows whose type tag or storage class is
    // wrong, not a regular file at all) is renamed to "<path>.corrupt-<YYYYmmdd-HHMMSS>[-N]" with its
    // -wal/-shm companions, the log names both paths, and a fresh store starts at path. A sound file
    // that cannot be written is read into memory (see above). When nothing can be read either, the store
    // starts empty in memory; persistent() is false in both cases and the log says why.
    static std::unique_ptr<SqlitePrefStore> open(const std::string& path);

    // The values of the profile at path, read without changing anything there: the file and its log are
    // read from a private copy, so no companion file appears beside it and no journal is rolled back in
    // place. False with *reason when it is not a readable profile; a missing file reads as empty.
    static bool readValues(const std::string& path, Values* out, std::string* reason);

    ~SqlitePrefStore() override;

    bool hasKey(std::string_view key) override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override;
    std::vector<std::string> keys() override;
    bool persistent() const override { return db_ != nullptr && !detached_; }
    std::string saveProblem() const override;
    std::string keepCopy(std::string_view why) override;

    // Tries at once to write the values held in memory to the file and to go back to writing every
    // change there. True when the store writes to its file (again). Writes try by themselves, at most
    // every couple of seconds, and the store tries once more when it closes.
    bool retrySave();

    const std::string& path() const { return path_; }
    // Where a damaged file found at open went; empty when none was moved.
    const std::string& movedAsidePath() const { return movedAside_; }

protected:
    std::optional<Value> read(std::string_view key) override;
    void write(std::string_view key, const Value& value) override;

private:
    enum Statement { Get, Put, Has, Delete, DeleteAll, Keys, StatementCount };

    explicit SqlitePrefStore(std::string path);
    bool prepareAll();
    void closeDb();
    // Logs a failed statement; repeats of the same failure are kept out of the log until a success.
    void reportFailure(const char* what, int rc);
    void reportSuccess();
    bool step(Statement s, const char* what);
    // A write the file refused: the store goes on in memory from what the file holds, plus this change.
    bool detachAfter(int rc, const char* what);
    void detach(Values values, std::string problem);
    void changedInMemory();
    bool readAll(Values* out);

    std::string path_;
    std::string movedAside_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statements_[StatementCount] = {};
    int lastFailure_ = 0;
    std::set<std::string, std::less<>> reportedBadKeys_;
    std::unique_ptr<ProfileLock> lock_;

    // Not writing to the file: the values live here, `baseline_` is what the file held when they were read.
    bool detached_ = false;
    Values values_;
    Values baseline_;
    bool changed_ = false;
    bool givenUp_ = false;  // the file changed under us: saving would overwrite another's progress
    std::string problem_;
    std::int64_t nextTryMs_ = 0;  // steady clock, milliseconds
};

// The process-wide store that game code reads and writes. Main thread only, like the rest of the game.
class PlayerPrefs {
public:
    // nullptr goes back to a fresh in-memory store.
    static void setStore(std::shared_ptr<PrefStore> store);
    // The current store; an in-memory one until the application sets a store.
    static PrefStore& store();
    // Changes whenever another store takes over, so a reader can check a new profile once.
    static std::uint64_t generation();

    static int getInt(std::string_view key, int def = 0) { return store().getInt(key, def); }
    static float getFloat(std::string_view key, float def = 0.0f) { return store().getFloat(key, def); }
    static std::string getString(std::string_view key, std::string_view def = "") {
        return store().getString(key, def);
    }
    static void setInt(std::string_view key, int value) { store().setInt(key, value); }
    static void setFloat(std::string_view key, float value) { store().setFloat(key, value); }
    static void setString(std::string_view key, std::string_view value) { store().setString(key, value); }
    static bool hasKey(std::string_view key) { return store().hasKey(key); }
    static void deleteKey(std::string_view key) { store().deleteKey(key); }
    static void deleteAll() { store().deleteAll(); }
};

}  // namespace zen

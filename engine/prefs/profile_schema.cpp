#include "engine/prefs/profile_schema.hpp"

#include <ctime>
#include <iterator>

namespace zen::profile_schema {
namespace {

// A row is sound when its key is text and its value's storage class is the one its tag names (ints
// within 32 bits, since that is all a reader can return).
constexpr const char* kFirstBadRow =
    "SELECT key, type, typeof(value) FROM prefs WHERE NOT ("
    "typeof(key) = 'text' AND ("
    "(type = 'int' AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647) OR "
    "(type = 'float' AND typeof(value) = 'real') OR "
    "(type = 'string' AND typeof(value) = 'text'))) LIMIT 1";

Check unreadable(sqlite3* db, int rc, const std::string& what) {
    return {Check::Kind::Unreadable, what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), rc};
}

}  // namespace

bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

std::string columnText(sqlite3_stmt* stmt, int col) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, col))) : std::string();
}

std::string timestampNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

int queryTexts(sqlite3* db, const char* sql, std::vector<std::string>* rows) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) rows->push_back(columnText(stmt, 0));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

Check check(sqlite3* db) {
    std::vector<std::string> rows;
    // The full check, not quick_check: quick_check does not compare the key index with the table, and a
    // file whose index disagrees opens, reads, and then fails every write as "malformed", so the player
    // would lose all progress from then on. A profile is a few pages; the full check costs a millisecond.
    int rc = queryTexts(db, "PRAGMA integrity_check", &rows);
    if (rc != SQLITE_OK) return unreadable(db, rc, "integrity check");
    if (rows.size() != 1 || rows[0] != "ok")
        return {Check::Kind::Damaged, "integrity check: " + (rows.empty() ? std::string("no answer") : rows[0])};

    rows.clear();
    rc = queryTexts(db,
                    "SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                    "ORDER BY name",
                    &rows);
    if (rc != SQLITE_OK) return unreadable(db, rc, "schema");
    if (rows.empty()) return {Check::Kind::Empty, {}};
    if (rows.size() != 1 || rows[0] != "table prefs") {
        std::string found;
        for (const std::string& row : rows) found += (found.empty() ? "" : ", ") + row;
        return {Check::Kind::Foreign, found};
    }

    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db,
                            "SELECT name, upper(type), \"notnull\", pk FROM pragma_table_info('prefs') ORDER BY cid",
                            -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return unreadable(db, rc, "schema");
    struct Column {
        const char* name;
        const char* type;
        int pk;
    };
    static constexpr Column kExpected[] = {{"key", "TEXT", 1}, {"type", "TEXT", 0}, {"value", "", 0}};
    std::size_t count = 0;
    bool matches = true;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (count < std::size(kExpected)) {
            const Column& want = kExpected[count];
            matches = matches && columnText(stmt, 0) == want.name && columnText(stmt, 1) == want.type &&
                      sqlite3_column_int(stmt, 2) == 1 && sqlite3_column_int(stmt, 3) == want.pk;
        }
        ++count;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return unreadable(db, rc, "schema");
    if (!matches || count != std::size(kExpected))
        return {Check::Kind::Damaged, "table prefs has columns of another layout"};

    rc = sqlite3_prepare_v2(db, kFirstBadRow, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return unreadable(db, rc, "row check");
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        std::string reason = "key '" + columnText(stmt, 0) + "' is tagged '" + columnText(stmt, 1) +
                             "' but its value (storage class " + columnText(stmt, 2) + ") does not fit that type";
        sqlite3_finalize(stmt);
        return {Check::Kind::Damaged, std::move(reason)};
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return unreadable(db, rc, "row check");
    return {Check::Kind::Sound, {}};
}

}  // namespace zen::profile_schema

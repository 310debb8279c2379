#include "engine/prefs/profile_schema.hpp"

#include <ctime>
#include <iterator>
#include <string_view>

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

// The words of an SQL definition, for comparing two definitions as SQLite reads them: comments and
// spacing dropped, keywords and identifiers in lower case with their quotes taken off, string literals
// kept as they are (their case matters: 'int' is not 'INT').
std::vector<std::string> sqlTokens(std::string_view sql) {
    std::vector<std::string> out;
    auto lower = [](std::string_view text) {
        std::string word(text);
        for (char& c : word)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return word;
    };
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            while (i < sql.size() && sql[i] != '\n') ++i;
        } else if (sql.substr(i, 2) == "/*") {
            const std::size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            std::string text;
            std::size_t j = i + 1;
            for (; j < sql.size(); ++j) {
                if (sql[j] != close) {
                    text += sql[j];
                } else if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
                    text += close;
                    ++j;
                } else {
                    break;
                }
            }
            out.push_back(c == '\'' ? "'" + text + "'" : lower(text));
            i = j + 1;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '$' || static_cast<unsigned char>(c) >= 0x80) {
            std::size_t j = i;
            while (j < sql.size() && ((sql[j] >= 'A' && sql[j] <= 'Z') || (sql[j] >= 'a' && sql[j] <= 'z') ||
                                      (sql[j] >= '0' && sql[j] <= '9') || sql[j] == '_' || sql[j] == '$' ||
                                      static_cast<unsigned char>(sql[j]) >= 0x80))
                ++j;
            out.push_back(lower(sql.substr(i, j - i)));
            i = j;
        } else {
            out.emplace_back(1, c);
            ++i;
        }
    }
    return out;
}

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

    // The columns alone do not make the table: a CHECK, a UNIQUE, a collation or a conflict clause more
    // and writes are refused, replace another key's row, or fold "volume" into "Volume". The table must be
    // defined exactly as the game creates it; its one index is then the key's own.
    rows.clear();
    rc = queryTexts(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", &rows);
    if (rc != SQLITE_OK) return unreadable(db, rc, "schema");
    if (rows.size() != 1 || sqlTokens(rows[0]) != sqlTokens(kCreateTable))
        return {Check::Kind::Damaged, "table prefs is not defined the way this game defines it"};
    rows.clear();
    rc = queryTexts(db,
                    "SELECT type || ' ' || name FROM sqlite_master WHERE name LIKE 'sqlite\\_%' ESCAPE '\\' "
                    "AND name NOT LIKE 'sqlite\\_stat%' ESCAPE '\\' ORDER BY name",
                    &rows);
    if (rc != SQLITE_OK) return unreadable(db, rc, "schema");
    if (rows != std::vector<std::string>{"index sqlite_autoindex_prefs_1"})
        return {Check::Kind::Damaged, "table prefs has indexes this game does not make"};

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

/*
 * Turns UTF-8 text into textured quads. A style picks a font face, layoutLines cuts the text into
 * measured lines, and glyph rasterises a character into an atlas page on first use. draw keeps the
 * finished quads as a run, so the same text with the same rect and style skips layout and only
 * takes a new colour. measure and caretPosition go through the same layoutLines, which keeps sizes
 * and carets in step with the drawing. All three overwrite the shared scratch_ lines, so those
 * hold only until the next call.
 */
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "engine/ui/text_renderer.hpp"

#include <cmath>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "engine/platform/log.hpp"

namespace zen {

// One TrueType file in memory. Faces are shared by every renderer of the process and never change once
// loaded, so they are kept for the process's lifetime.
class FontFace {
public:
    // info points into these bytes once stbtt_InitFont has run, so they must not be resized or
    // freed afterwards.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
    int id = 0;

    // Maps the em square to pixelSize: with 1000 units per em and 20 pixels, the factor is 0.02.
    float scaleFor(int pixelSize) const { return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelSize)); }

    // The face of a file, or null (logged once) when it cannot be read.
    static FontFace* load(const std::string& path) {
        static std::map<std::string, std::unique_ptr<FontFace>> faces;
        static int nextId = 1;
        const auto it = faces.find(path);
        if (it != faces.end()) return it->second.get();
        auto face = std::make_unique<FontFace>();
        std::ifstream in(path, std::ios::binary);
        if (in) face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A file that cannot be opened leaves data empty and takes the same failure path as a
        // broken font, so stb is not handed an empty buffer.
        const int offset = face->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(face->data.data(), 0);
        if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) {
            log::error("Font '{}' cannot be read; text in it is measured but not drawn", path);
            // The null entry stays in the map, so a bad path is neither opened nor logged again.
            faces[path] = nullptr;
            return nullptr;
        }
        stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
        // Ids start at 1, which leaves 0 to mean "no face" in the glyph keys.
        face->id = nextId++;
        FontFace* raw = face.get();
        faces[path] = std::move(face);
        return raw;
    }
};

TextRenderer::TextRenderer() = default;
TextRenderer::~TextRenderer() = default;

namespace {
// Whole pixel sizes let near-equal sizes share glyphs: 14.4 becomes 14. The lower bound keeps a
// size of 0 from giving a zero scale, the upper one keeps a glyph small against the atlas page.
int quantise(float pixelSize) { return std::clamp(static_cast<int>(std::lround(pixelSize)), 1, 512); }
}  // namespace

// Bold falls back to the regular file twice over: when the font names no bold file, and when that
// file cannot be loaded. The result is null if the regular file fails too.
FontFace* TextRenderer::face(const TextStyle& style) {
    const FontRef font = style.font ? style.font : fonts::defaultFont();
    const std::string& path = style.bold && !font->boldPath.empty() ? font->boldPath : font->regularPath;
    FontFace* f = FontFace::load(path);
    if (!f && style.bold) f = FontFace::load(font->regularPath);
    return f;
}

float TextRenderer::ascent(FontFace* f, int px) const {
    return f ? f->ascent * f->scaleFor(px) : px * 0.8f;
}

// In font units descent is normally negative, so subtracting it adds the part below the baseline.
// Without a face, 20 pixels give a line of 24. A spacing of 0 or less counts as 1.
float TextRenderer::lineHeightPx(FontFace* f, int px, float spacing) const {
    const float h = f ? (f->ascent - f->descent + f->lineGap) * f->scaleFor(px) : px * 1.2f;
    return h * (spacing > 0 ? spacing : 1.0f);
}

float TextRenderer::lineHeight(const TextStyle& style) {
    return lineHeightPx(face(style), quantise(style.pixelSize), style.lineSpacing);
}

// Finds room for a w by h cell by first fit over shelves, which are rows filled from left to
// right. A shelf takes any cell no taller than itself, so its height is fixed by the cell that
// opened it. Returns false only for a cell larger than a whole page. pages_ and shelves_ run in
// parallel, one shelf list per page.
bool TextRenderer::reserve(int w, int h, int& page, int& x, int& y) {
    if (w > kPageSize || h > kPageSize) return false;
    for (size_t p = 0; p < pages_.size(); ++p) {
        auto& shelves = shelves_[p];
        for (Shelf& s : shelves) {
            if (h <= s.height && s.x + w <= kPageSize) {
                page = static_cast<int>(p);
                x = s.x;
                y = s.y;
                s.x += w;
                return true;
            }
        }
        // No shelf fits, so a new one opens under the last: after a shelf at y 30 with height 14,
        // the next starts at 44.
        const int top = shelves.empty() ? 0 : shelves.back().y + shelves.back().height;
        if (top + h <= kPageSize) {
            shelves.push_back({top, h, w});
            page = static_cast<int>(p);
            x = 0;
            y = top;
            return true;
        }
    }
    auto tex = std::make_shared<Texture>("ui-glyphs-" + std::to_string(pages_.size()), kPageSize, kPageSize);
    tex->filter = TextureFilter::Linear;
    tex->wrap = TextureWrap::Clamp;
    tex->mipmaps = false;
    auto& px = tex->pixels();
    // White everywhere with alpha 0, so only alpha carries the glyph shape and linear filtering at
    // an edge does not mix in a dark colour.
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = px[i + 1] = px[i + 2] = 255;
        px[i + 3] = 0;
    }
    pages_.push_back(std::move(tex));
    shelves_.emplace_back();
    // Recurses once at most: the size check above ensures that the cell fits on the empty page.
    return reserve(w, h, page, x, y);
}

// Looks the glyph up by face, pixel size and character, and makes it on a miss. The character
// fills the low 32 bits of the key, the size starts at bit 32 and the face id at bit 52; sizes up
// to 512 stay clear of the id. The returned reference survives later insertions, since
// unordered_map does not move its elements.
const TextRenderer::Glyph& TextRenderer::glyph(FontFace* f, int px, char32_t cp) {
    const uint64_t key = (static_cast<uint64_t>(f ? f->id : 0) << 52) | (static_cast<uint64_t>(px) << 32) | cp;
    const auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    if (!f) {
        // Only the advance is set; page stays -1, so the text can be measured without a font.
        g.advance = fallbackAdvance(px);
        return glyphs_[key] = g;
    }
    const float scale = f->scaleFor(px);
    const int index = stbtt_FindGlyphIndex(&f->info, static_cast<int>(cp));
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&f->info, index, &adv, &lsb);
    g.advance = adv * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&f->info, index, scale, scale, &x0, &y0, &x1, &y1);
    // The box is relative to the pen on the baseline with y downwards, so y0 is negative for the
    // part above the baseline. A space has an empty box and keeps page -1 with its advance.
    const int w = x1 - x0, h = y1 - y0;
    int page = 0, ax = 0, ay = 0;
    // The extra 2 leaves a transparent border of one texel on each side, so filtering does not
    // pick up a neighbouring glyph. A 10 by 12 bitmap takes a 12 by 14 cell. If no cell can be
    // had, the glyph still takes up its advance.
    if (w > 0 && h > 0 && reserve(w + 2, h + 2, page, ax, ay)) {
        std::vector<unsigned char> bitmap(static_cast<size_t>(w) * static_cast<size_t>(h));
        stbtt_MakeGlyphBitmap(&f->info, bitmap.data(), w, h, w, scale, scale, index);
        Texture& tex = *pages_[static_cast<size_t>(page)];
        auto& pixels = tex.pixels();
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx)
                pixels[(static_cast<size_t>(ay + 1 + yy) * kPageSize + static_cast<size_t>(ax + 1 + xx)) * 4 + 3] =
                    bitmap[static_cast<size_t>(yy) * static_cast<size_t>(w) + static_cast<size_t>(xx)];
        tex.touch();
        g.page = page;
        g.offset = {static_cast<float>(x0), static_cast<float>(y0)};
        g.size = {static_cast<float>(w), static_cast<float>(h)};
        const float inv = 1.0f / kPageSize;
        // The uv range leaves out the border: a 10 wide bitmap in a cell at x 100 spans 101/1024
        // to 111/1024.
        g.uv0 = vec2{static_cast<float>(ax + 1), static_cast<float>(ay + 1)} * inv;
        g.uv1 = vec2{static_cast<float>(ax + 1 + w), static_cast<float>(ay + 1 + h)} * inv;
    }
    return glyphs_[key] = g;
}

// The cache holds font units and the scale is applied on return, so one entry serves every pixel
// size. Unicode code points fit in 21 bits, so both characters and the face id have separate bits
// in the key.
float TextRenderer::kerning(FontFace* f, float scale, char32_t a, char32_t b) {
    if (!f) return 0;
    const uint64_t key = (static_cast<uint64_t>(f->id) << 42) ^ (static_cast<uint64_t>(a) << 21) ^ b;
    auto it = kerns_.find(key);
    if (it == kerns_.end())
        it = kerns_.emplace(key, static_cast<float>(stbtt_GetCodepointKernAdvance(&f->info, static_cast<int>(a),
                                                                                   static_cast<int>(b))))
                 .first;
    return it->second * scale;
}

// Cuts the text into lines given as byte ranges, in one greedy pass. A wrapWidth of 0 or less
// breaks at newlines only. There is always at least one line: empty text gives one of width 0, and
// a newline at the end adds an empty last line.
void TextRenderer::layoutLines(std::string_view text, FontFace* f, int px, float wrapWidth,
                               std::vector<Line>& out) {
    out.clear();
    const float scale = f ? f->scaleFor(px) : 0;
    size_t lineBegin = 0;
    float width = 0;
    char32_t prev = 0;
    // Last place the line may break: after a space (byte offset of the space, width before it).
    size_t breakAt = std::string_view::npos;
    float breakWidth = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t at = pos;
        const char32_t cp = utf8::next(text, pos);
        if (cp == '\n') {
            out.push_back({lineBegin, at, width});
            lineBegin = pos;
            width = 0;
            prev = 0;
            breakAt = std::string_view::npos;
            continue;
        }
        if (cp == '\r') continue;
        const float advance = glyph(f, px, cp).advance + (prev ? kerning(f, scale, prev, cp) : 0);
        // A space never starts a wrap, so it may hang over the edge. The small tolerance keeps
        // rounding from wrapping text laid out at its own measured width. The first character of a
        // line stays even if it is too wide, or the loop would emit empty lines.
        if (wrapWidth > 0 && cp != ' ' && width + advance > wrapWidth + 0.01f && at > lineBegin) {
            // With letters 10 wide, a space of 5, no kerning and a limit of 40, "ab cd" overflows
            // at d. The line "ab" ends at byte 2 with width 20, the next begins at byte 3, and c
            // is measured again to give 10 before d is added.
            if (breakAt != std::string_view::npos) {
                out.push_back({lineBegin, breakAt, breakWidth});
                // Continue after the space; re-measure the part already passed.
                size_t p = breakAt;
                utf8::next(text, p);
                lineBegin = p;
                width = 0;
                prev = 0;
                breakAt = std::string_view::npos;
                for (size_t q = lineBegin; q < at;) {
                    const char32_t c = utf8::next(text, q);
                    width += glyph(f, px, c).advance + (prev ? kerning(f, scale, prev, c) : 0);
                    prev = c;
                }
            } else {
                // A word longer than the line has no space to break at, so it is cut before the
                // current character.
                out.push_back({lineBegin, at, width});
                lineBegin = at;
                width = 0;
                prev = 0;
            }
            // The advance is worked out again because prev has changed: a character that now
            // starts a line has no kerning.
            width += glyph(f, px, cp).advance + (prev ? kerning(f, scale, prev, cp) : 0);
            prev = cp;
            continue;
        }
        if (cp == ' ') {
            // Taken before the space is added, so a broken line's width leaves out the space it
            // broke at and right-aligned text meets the edge.
            breakAt = at;
            breakWidth = width;
        }
        width += advance;
        prev = cp;
    }
    out.push_back({lineBegin, text.size(), width});
}

// The width is that of the widest line, the height the line height times the line count. Empty
// text is therefore one line high.
vec2 TextRenderer::measure(std::string_view text, const TextStyle& style, float wrapWidth) {
    FontFace* f = face(style);
    const int px = quantise(style.pixelSize);
    layoutLines(text, f, px, style.wrap ? wrapWidth : 0, scratch_);
    float w = 0;
    for (const Line& l : scratch_) w = std::max(w, l.width);
    return {w, lineHeightPx(f, px, style.lineSpacing) * static_cast<float>(scratch_.size())};
}

namespace {
// A 60 wide line in a rect at x 100 with width 200 starts at 170 when centred and at 240 on the
// right. A line wider than the rect sticks out evenly on both sides when centred.
float alignX(TextAnchor a, const ScreenRect& r, float width) {
    switch (a) {
        case TextAnchor::UpperCenter: case TextAnchor::MiddleCenter: case TextAnchor::LowerCenter:
            return r.x + (r.width - width) * 0.5f;
        case TextAnchor::UpperRight: case TextAnchor::MiddleRight: case TextAnchor::LowerRight:
            return r.x + r.width - width;
        default: return r.x;
    }
}
// Here height is that of the whole block of lines, so the block is placed once and the lines stack
// down from it.
float alignY(TextAnchor a, const ScreenRect& r, float height) {
    switch (a) {
        case TextAnchor::MiddleLeft: case TextAnchor::MiddleCenter: case TextAnchor::MiddleRight:
            return r.y + (r.height - height) * 0.5f;
        case TextAnchor::LowerLeft: case TextAnchor::LowerCenter: case TextAnchor::LowerRight:
            return r.y + r.height - height;
        default: return r.y;
    }
}
}  // namespace

namespace {
// Picks the bucket only; findRun compares the real values, so a collision costs time but cannot
// show the wrong text. Whatever affects the layout must go into this hash, into Run and into
// findRun's comparison. Colour is left out because draw applies it later.
uint64_t runHash(std::string_view text, const ScreenRect& r, int px, const void* face, const TextStyle& s) {
    uint64_t h = std::hash<std::string_view>{}(text);
    auto mix = [&h](uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    // Copies the float's bit pattern, since a cast to an integer would drop the fraction and put
    // 10.2 and 10.7 together.
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return static_cast<uint64_t>(u);
    };
    mix(bits(r.x));
    mix(bits(r.y));
    mix(bits(r.width));
    mix(bits(r.height));
    mix(static_cast<uint64_t>(px));
    mix(reinterpret_cast<uintptr_t>(face));
    mix(static_cast<uint64_t>(s.alignment) | (s.wrap ? 16u : 0u) | (s.clipVertical ? 32u : 0u));
    mix(bits(s.lineSpacing));
    return h;
}
}  // namespace

const TextRenderer::Run* TextRenderer::findRun(std::string_view text, const ScreenRect& rect, int px, FontFace* f,
                                               const TextStyle& s) const {
    const auto it = runs_.find(runHash(text, rect, px, f, s));
    if (it == runs_.end()) return nullptr;
    for (const Run& run : it->second)
        if (run.pixelSize == px && run.face == f && run.alignment == s.alignment && run.wrap == s.wrap &&
            run.clip == s.clipVertical && run.spacing == s.lineSpacing && run.rect.x == rect.x &&
            run.rect.y == rect.y && run.rect.width == rect.width && run.rect.height == rect.height &&
            run.text == text)
            return &run;
    return nullptr;
}

// Finds or builds the run for this text, then adds its quads in the given colour. The rect is part
// of the key, so text that moves is laid out anew at each position.
void TextRenderer::draw(UiDrawList& list, std::string_view text, const ScreenRect& rect, const TextStyle& style,
                        const Color& color) {
    if (text.empty() || color.a <= 0) return;
    FontFace* f = face(style);
    if (!f) return;
    const int px = quantise(style.pixelSize);
    const Run* run = findRun(text, rect, px, f, style);
    if (!run) {
        if (runCount_ >= 1024) {  // a screen full of changing numbers: start over rather than grow
            runs_.clear();
            runCount_ = 0;
        }
        Run fresh{std::string(text), rect, px, f, style.alignment, style.wrap, style.clipVertical, style.lineSpacing,
                  {}, {}};
        const float scale = f->scaleFor(px);
        layoutLines(text, f, px, style.wrap ? rect.width : 0, scratch_);
        const float lh = lineHeightPx(f, px, style.lineSpacing);
        size_t lines = scratch_.size();
        // Half a pixel of grace keeps a line that rounding alone would drop: with lines of 24, a
        // height of 47.6 still shows two. The count is cut before the block is aligned, so
        // centring uses the visible lines.
        if (style.clipVertical && lh > 0)
            lines = std::min(lines, static_cast<size_t>(std::max(0.0f, std::floor((rect.height + 0.5f) / lh))));
        const float top = std::round(alignY(style.alignment, rect, lh * static_cast<float>(lines)));
        const float asc = ascent(f, px);
        for (size_t i = 0; i < lines; ++i) {
            const Line& line = scratch_[i];
            float penX = std::round(alignX(style.alignment, rect, line.width));
            const float baseline = std::round(top + lh * static_cast<float>(i) + asc);
            char32_t prev = 0;
            for (size_t pos = line.begin; pos < line.end;) {
                const char32_t cp = utf8::next(text, pos);
                if (cp == '\r') continue;
                if (prev) penX += kerning(f, scale, prev, cp);
                const Glyph& g = glyph(f, px, cp);
                if (g.page >= 0) {
                    // Only the drawn position is rounded, to put bitmap texels on whole pixels.
                    // penX itself keeps its fraction, so rounding errors do not add up along the
                    // line.
                    const vec2 mn{std::round(penX) + g.offset.x, baseline + g.offset.y};
                    const vec2 mx = mn + g.size;
                    fresh.quads.push_back({mn, g.uv0, colors::white});
                    fresh.quads.push_back({{mx.x, mn.y}, {g.uv1.x, g.uv0.y}, colors::white});
                    fresh.quads.push_back({mx, g.uv1, colors::white});
                    fresh.quads.push_back({{mn.x, mx.y}, {g.uv0.x, g.uv1.y}, colors::white});
                    fresh.pages.push_back(g.page);
                }
                penX += g.advance;
                prev = cp;
            }
        }
        // The cache may have been cleared above, so the bucket is looked up only now. The pointer
        // to the new run is good until the bucket next changes, which is after this call.
        auto& bucket = runs_[runHash(text, rect, px, f, style)];
        bucket.push_back(std::move(fresh));
        ++runCount_;
        run = &bucket.back();
    }
    // Entry q of pages goes with the four corners from q * 4 on.
    for (size_t q = 0; q < run->pages.size(); ++q) {
        const UiVertex* v = &run->quads[q * 4];
        const vec2 p[4] = {v[0].position, v[1].position, v[2].position, v[3].position};
        const vec2 uv[4] = {v[0].uv, v[1].uv, v[2].uv, v[3].uv};
        list.addQuad(p, uv, color, pages_[static_cast<size_t>(run->pages[q])], true);
    }
}

// Lays the text out again and walks the line that holds the caret, adding up the advances before
// it. The index counts characters and is turned into a byte offset to match the lines.
vec2 TextRenderer::caretPosition(std::string_view text, const ScreenRect& rect, const TextStyle& style, int index) {
    FontFace* f = face(style);
    const int px = quantise(style.pixelSize);
    const float scale = f ? f->scaleFor(px) : 0;
    layoutLines(text, f, px, style.wrap ? rect.width : 0, scratch_);
    const float lh = lineHeightPx(f, px, style.lineSpacing);
    const float top = alignY(style.alignment, rect, lh * static_cast<float>(scratch_.size()));
    const size_t target = utf8::offset(text, index);
    for (size_t i = 0; i < scratch_.size(); ++i) {
        const Line& line = scratch_[i];
        const bool last = i + 1 == scratch_.size();
        // The first line whose end reaches the target wins. In "ab\ncd", index 2 sits after b on
        // the first line, while index 3 passes that line's end at byte 2 and lands at the start of
        // the second. A target past the end stays on the last line.
        if (target > line.end && !last) continue;
        float x = alignX(style.alignment, rect, line.width);
        char32_t prev = 0;
        for (size_t pos = line.begin; pos < line.end && pos < target;) {
            const char32_t cp = utf8::next(text, pos);
            if (prev) x += kerning(f, scale, prev, cp);
            x += glyph(f, px, cp).advance;
            prev = cp;
        }
        return {x, top + lh * static_cast<float>(i)};
    }
    return {alignX(style.alignment, rect, 0), top};
}

}  // namespace zen

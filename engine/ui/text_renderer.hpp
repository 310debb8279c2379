#pragma once
// Text for the UI and the immediate-mode GUI: TrueType faces rasterised on demand into glyph atlas
// textures (alpha coverage), laid out with kerning, word wrap and the nine alignments.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math/math.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/controls.hpp"
#include "engine/render/draw_list.hpp"

namespace zen {

struct TextStyle {
    FontRef font;             // null: the default font
    float pixelSize = 14;     // em size in pixels
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;         // break lines at the rect width
    bool clipVertical = false;  // drop lines that do not fit the rect height
    float lineSpacing = 1;
};

class FontFace;

class TextRenderer {
public:
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Size of the text in pixels, wrapped at `wrapWidth` when the style wraps (<= 0: no wrapping).
    vec2 measure(std::string_view text, const TextStyle& style, float wrapWidth = 0);
    float lineHeight(const TextStyle& style);
    // Draws the text into the rect.
    void draw(UiDrawList& list, std::string_view text, const ScreenRect& rect, const TextStyle& style,
              const Color& color);
    // Top of the caret before character `index`, in pixels, for text drawn into `rect`.
    vec2 caretPosition(std::string_view text, const ScreenRect& rect, const TextStyle& style, int index);

    // The atlas pages made so far (for tests and the renderer's warm-up).
    const std::vector<TextureRef>& pages() const { return pages_; }

private:
    struct Glyph {
        int page = -1;     // -1: nothing to draw (space, missing font)
        vec2 offset{0};    // top-left of the bitmap relative to the pen on the baseline
        vec2 size{0};
        vec2 uv0{0}, uv1{0};
        float advance = 0;
    };
    struct Line {
        size_t begin, end;  // byte range in the text
        float width;
    };
    struct Shelf {
        int y, height, x;
    };

    FontFace* face(const TextStyle& style);
    const Glyph& glyph(FontFace* face, int pixelSize, char32_t cp);
    float kerning(FontFace* face, float scale, char32_t a, char32_t b);
    void layoutLines(std::string_view text, FontFace* face, int pixelSize, float wrapWidth,
                     std::vector<Line>& out);
    bool reserve(int w, int h, int& page, int& x, int& y);
    float fallbackAdvance(int pixelSize) const { return pixelSize * 0.55f; }
    float ascent(FontFace* face, int pixelSize) const;
    float lineHeightPx(FontFace* face, int pixelSize, float spacing) const;

    // Laid-out text from recent frames: labels rarely change, so most frames only copy their quads.
    struct Run {
        std::string text;
        ScreenRect rect;
        int pixelSize;
        FontFace* face;
        TextAnchor alignment;
        bool wrap, clip;
        float spacing;
        std::vector<UiVertex> quads;  // four corners per glyph, colour white
        std::vector<int> pages;       // one per quad
    };
    const Run* findRun(std::string_view text, const ScreenRect& rect, int px, FontFace* f, const TextStyle& s) const;

    std::unordered_map<uint64_t, std::vector<Run>> runs_;
    size_t runCount_ = 0;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::unordered_map<uint64_t, float> kerns_;
    std::vector<TextureRef> pages_;
    std::vector<std::vector<Shelf>> shelves_;
    std::vector<Line> scratch_;
    static constexpr int kPageSize = 1024;
};

}  // namespace zen

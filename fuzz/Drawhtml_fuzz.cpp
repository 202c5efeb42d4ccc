// Marked cell texts drawn and measured on a small bitmap: any text, any format flags; the measured box
// must hold what was measured and no created font may outlive a call.
#include "zk/util/Drawhtml.h"

#include "fuzz/Fuzz_text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static HDC dc = [] {
        HDC context = CreateCompatibleDC(nullptr);
        SelectObject(context, CreateBitmap(64, 32, 1, 32, nullptr));
        RECT warm{0, 0, 60, 30};
        DrawHTML(context, u"<b>x</b>", -1, &warm, 0); // the context's own objects exist from now on
        return context;
    }();
    UINT format =
        (data[0] & 1 ? DT_WORDBREAK : 0) | (data[0] & 2 ? DT_SINGLELINE : 0) | (data[0] & 4 ? DT_CENTER : 0);
    UnicodeString text = fuzzText(data + 1, size - 1);
    size_t objects = win::gdiObjectCount();
    RECT box{0, 0, 60, 30};
    int height = DrawHTML(dc, text.c_str(), text.Length(), &box, format | DT_CALCRECT);
    if (height != box.bottom - box.top + 2 || box.right < box.left)
        __builtin_trap();
    RECT area{(data[0] >> 3) - 8, 0, 60, 30};
    DrawHTML(dc, text.c_str(), text.Length(), &area, format);
    if (win::gdiObjectCount() != objects)
        __builtin_trap();
    return 0;
}

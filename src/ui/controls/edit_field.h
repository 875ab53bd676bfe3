#pragma once
// The edit field of the toolkit: a standard edit window placed over the
// control's rectangle that tells its owner (the coordinate input bar) when the
// user puts the keyboard focus into it. Fields register in one program-wide
// table; the first registration installs a hook after window procedures that
// watches for the edit windows' set-focus notifications.
#include <string>

#include "ui/controls/draw_surface.h"

class EditWControl : public SurfaceWControl {
public:
    static constexpr int kTableSize = 50;

    EditWControl(desktop::HWND window, const RectI& rect, const char* text, int textLimit, ChildSurface* owner);
    ~EditWControl() override;

    void redraw(bool erase) override { draw(erase); }
    bool click(bool doubleClick, int x, int y) override;
    void disable(bool redrawNow) override;
    void setRect(const RectI& r) override;
    WControl* clone() override { return nullptr; }

    void setText(const char* text, bool force);
    void getText(char* buffer, int bufferSize) const;
    void setSelection(int start, int end);
    void selectAll();
    void sendChar(char c);
    bool getSelection(int* start, int* end) const;
    int charAtCaret() const;
    void setFontName(const char* name);
    void setFontSize(int size);
    void beginEdit(bool quiet);
    void endEdit(desktop::HWND focusWindow);
    void draw(bool erase);
    // Whether the field holds an entry of the edit-field table.
    bool registered() const;

    desktop::HWND parentWindow = nullptr;
    bool editing = false;
    ChildSurface* owner = nullptr;
    int textLimit = 0;
    desktop::HWND editWindow = nullptr;
    desktop::HFONT font = nullptr;
    std::string faceName = "Arial";
    int pointSize = 10;
    uint8_t style = 0;
    bool fontDirty = false;
    bool typed = false;

private:
    void takeOverFrom(ChildSurface* surface);
};

// Empties the edit-field table (start-up).
void resetEditFieldTable();
// The number of fields in the table.
int editFieldCount();

// A caller's terminal for the kit's tests: a DoorLine whose other end is
// libvterm, a real terminal emulator. What the kit sends is drawn on its
// screen; what the emulator answers (cursor reports) comes back as input.
// A code page 437 terminal shows each byte as its PC character; a UTF-8
// one decodes UTF-8.
#pragma once

#include <vterm.h>

#include <string>

#include "door/kit/codes/encode.h"
#include "door/kit/line/line.h"
#include "tests/harness/cp437.h"

class VtermLine : public DoorLine {
 public:
  VtermLine(bool utf8, int rows = 25, int cols = 80) : utf8_(utf8), rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &VtermLine::on_output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~VtermLine() override { vterm_free(vt_); }
  VtermLine(const VtermLine&) = delete;
  VtermLine& operator=(const VtermLine&) = delete;

  // Bytes drawn as the board or host game left them, before the kit starts.
  void draw(const std::string& bytes) { feed(bytes); }

  bool send(const char* data, size_t size) override {
    sent.append(data, size);
    feed(std::string(data, size));
    return true;
  }
  int receive(char* buffer, size_t size, int /*timeout_ms*/) override {
    if (input.empty()) return 0;
    size_t n = input.size() < size ? input.size() : size;
    input.copy(buffer, n);
    input.erase(0, n);
    return static_cast<int>(n);
  }

  // A row in code page 437 ('?' for a character it has not), trailing
  // blanks removed (rows and columns count from 0).
  std::string row_text(int row) const {
    std::string out;
    for (int c = 0; c < cols_; ++c) {
      VTermScreenCell cell = cell_at(row, c);
      int byte = cell.chars[0] ? harness::detail::unicode_to_cp437(cell.chars[0]) : ' ';
      out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
  }
  VTermScreenCell cell_at(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    return cell;
  }
  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  int rows() const { return rows_; }
  int cols() const { return cols_; }

  std::string sent;   // every byte the kit sent
  std::string input;  // the emulator's answers, not yet received

 private:
  static void on_output(const char* bytes, size_t len, void* self) {
    static_cast<VtermLine*>(self)->input.append(bytes, len);
  }
  void feed(const std::string& bytes) {
    // A code page 437 terminal shows each byte as its PC character.
    const std::string text = utf8_ ? bytes : encode_text(bytes.data(), bytes.size(), true);
    vterm_input_write(vt_, text.data(), text.size());
  }

  bool utf8_;
  int rows_, cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

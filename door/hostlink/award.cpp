// Awards: one statistic change, as a note for the host game, a news entry
// and a message on the caller's screen.
#include "door/hostlink/award.h"

#include "door/hostlink/info_file.h"
#include "door/hostlink/news.h"
#include "door/hostlink/note_record.h"
#include "door/hostlink/output.h"
#include "door/hostlink/stat_table.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"

namespace {

constexpr size_t kMessageWidth = 499;  // the message's 500-byte buffer
constexpr int kMessageIndent = 16;

void append_piece(std::string& message, const std::string& piece) {
  message += piece;
  if (message.size() > kMessageWidth) message.resize(kMessageWidth);
  trim_right(message);
}

// The caller's bones as the visit holds them (less meals paid) against what
// the host game's file says now: the visit's change so far.
std::string bones_code() {
  return stat_code(2, held_to_32_bits(int64_t{visit.bones_in_paw} - info_long(7)), 1);
}

void show_award(std::string message) {
  print_separator();
  door_display(LINE_BREAK);
  set_colour(COLOUR_YELLOW);
  door_repeat(' ', kMessageIndent);
  colour_print(message);
  door_display("\n\r\n\r");
  print_separator();
  door_display("\n\r\n\r");
  pause_key();
}

}  // namespace

std::string note_heading() {
  if (visit.note_heading_given) return "``";
  visit.note_heading_given = true;
  return title_without_version() + "`%: NEWS FLASH!";
}

void award(int16_t kind, int32_t amount, int16_t gain, const char* text) {
  std::string message = "`9";
  {
    const InfoNeed need;  // the bones, the name and the note: one look at INFO
    const std::string bones = bones_code();
    const std::string heading = note_heading();
    const std::string change = stat_code(kind, amount, gain);

    append_piece(message, info_text(4));
    append_piece(message, text);
    append_piece(message, " `@" + std::to_string(amount));
    append_piece(message, stat_name(kind, amount, COLOUR_WHITE));

    // The news tells only of what the host game will pay: the entry is
    // written once the note is in the player's note file.
    const std::string news_copy = message;
    append_piece(message, "!  `n");
    if (note_write(heading, message, change, bones, "0") && visit.news_enabled == 1) {
      news_write(news_copy);
    }
  }
  show_award(message);
}

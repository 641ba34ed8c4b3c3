/*
 * The native module C interface, ABI version 1.
 *
 * A module library exports these functions as plain C symbols; a built-in
 * module hands the same functions over in a kelvane_built_in_table. Everything
 * a module returns (texts, byte blocks, float lists) stays owned by the module:
 * spec, art and pictures for as long as the library is open, instance texts
 * until the next text-returning call on the same instance, a draw list until
 * the next draw of that instance. Texts are NUL-terminated UTF-8.
 *
 * This header is plain C and needs nothing but the C library.
 */
#ifndef KELVANE_MODULE_H
#define KELVANE_MODULE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The one ABI version the host loads. */
#define KELVANE_MODULE_ABI_VERSION 1u

/* What the host takes: byte blocks (art, pictures) of 1 to 16 MiB, float
 * lists (draw lists) of 1 to 4 Mi words, at most 1024 lights per instance and
 * pictures 0 to 255. */
#define KELVANE_MODULE_MIN_BLOCK_BYTES 1u
#define KELVANE_MODULE_MAX_BLOCK_BYTES 16777216u
#define KELVANE_MODULE_MIN_LIST_WORDS 1u
#define KELVANE_MODULE_MAX_LIST_WORDS 4194304u
#define KELVANE_MODULE_MAX_LIGHTS 1024u
#define KELVANE_MODULE_MAX_PICTURES 256u

/* Pointer event kinds (first argument after the instance of
 * kelvane_module_pointer). Integers and reals a kind does not use are 0. */
#define KELVANE_POINTER_DOWN 1u         /* button, modifiers; x, y */
#define KELVANE_POINTER_UP 2u           /* button, modifiers; x, y */
#define KELVANE_POINTER_MOVE 3u         /* x, y, dx, dy */
#define KELVANE_POINTER_SCROLL 4u       /* x, y, horizontal, vertical */
#define KELVANE_POINTER_DOUBLE_CLICK 5u /* x, y */
#define KELVANE_POINTER_LEAVE 6u

/* Key event kinds of kelvane_module_key: 1 to 3 carry a key code and the
 * modifier word, 4 carries a Unicode code point and 0. */
#define KELVANE_KEY_PRESS 1u
#define KELVANE_KEY_RELEASE 2u
#define KELVANE_KEY_REPEAT 3u
#define KELVANE_KEY_TEXT 4u

/* Set in the second integer when the host only asks whether the module would
 * take the event; the answer means the same as for a real event. */
#define KELVANE_ASKING 0x10000u

/* Modifier word bits. */
#define KELVANE_MOD_SHIFT 1u
#define KELVANE_MOD_CTRL 2u
#define KELVANE_MOD_ALT 4u

/* Key codes. Letters run from A to Z, digits from 0 to 9, function keys from
 * F1 to F25, each without gaps. Keys not listed send no key event. */
#define KELVANE_KEY_A 65u
#define KELVANE_KEY_Z 90u
#define KELVANE_KEY_0 48u
#define KELVANE_KEY_9 57u
#define KELVANE_KEY_F1 290u
#define KELVANE_KEY_F25 314u
#define KELVANE_KEY_SPACE 32u
#define KELVANE_KEY_ESCAPE 256u
#define KELVANE_KEY_ENTER 257u
#define KELVANE_KEY_TAB 258u
#define KELVANE_KEY_BACKSPACE 259u
#define KELVANE_KEY_INSERT 260u
#define KELVANE_KEY_DELETE 261u
#define KELVANE_KEY_RIGHT 262u
#define KELVANE_KEY_LEFT 263u
#define KELVANE_KEY_DOWN 264u
#define KELVANE_KEY_UP 265u
#define KELVANE_KEY_PAGE_UP 266u
#define KELVANE_KEY_PAGE_DOWN 267u
#define KELVANE_KEY_HOME 268u
#define KELVANE_KEY_END 269u
#define KELVANE_KEY_APOSTROPHE 39u
#define KELVANE_KEY_COMMA 44u
#define KELVANE_KEY_MINUS 45u
#define KELVANE_KEY_PERIOD 46u
#define KELVANE_KEY_SLASH 47u
#define KELVANE_KEY_SEMICOLON 59u
#define KELVANE_KEY_EQUAL 61u
#define KELVANE_KEY_LEFT_BRACKET 91u
#define KELVANE_KEY_BACKSLASH 92u
#define KELVANE_KEY_RIGHT_BRACKET 93u
#define KELVANE_KEY_GRAVE_ACCENT 96u

/* The entry points' types. `instance` is what kelvane_module_new returned. */
typedef uint32_t (*kelvane_module_abi_fn)(void);
typedef const char* (*kelvane_module_spec_fn)(void);
typedef void* (*kelvane_module_new_fn)(float sample_rate);
typedef void (*kelvane_module_free_fn)(void* instance);
typedef void (*kelvane_module_set_param_fn)(void* instance, uint32_t index, float value);
typedef void (*kelvane_module_reset_fn)(void* instance);
typedef void (*kelvane_module_tick_fn)(void* instance, const float* inputs, float* outputs);
typedef void (*kelvane_module_connected_fn)(void* instance, const uint8_t* flags, uint32_t count);
typedef float (*kelvane_module_get_param_fn)(void* instance, uint32_t index);
typedef const char* (*kelvane_module_get_state_fn)(void* instance);
typedef void (*kelvane_module_set_state_fn)(void* instance, const char* text);
typedef const char* (*kelvane_module_menu_fn)(void* instance);
typedef void (*kelvane_module_menu_choose_fn)(void* instance, uint32_t id, float value);
typedef void (*kelvane_module_midi_fn)(void* instance, const uint8_t* bytes, size_t length);
typedef const char* (*kelvane_module_panel_fn)(void* instance);
typedef const uint8_t* (*kelvane_module_art_fn)(uint32_t* length);
typedef const uint8_t* (*kelvane_module_picture_fn)(uint32_t index, uint32_t* length);
typedef uint32_t (*kelvane_module_lights_fn)(void* instance, float* values, uint32_t capacity);
typedef const float* (*kelvane_module_draw_fn)(void* instance, uint32_t* word_count);
typedef uint32_t (*kelvane_module_pointer_fn)(void* instance, uint32_t kind, uint32_t first,
                                              uint32_t second, float a, float b, float c, float d);
typedef uint32_t (*kelvane_module_key_fn)(void* instance, uint32_t kind, uint32_t first,
                                          uint32_t second);
typedef uint32_t (*kelvane_module_screen_knobs_fn)(void* instance);
typedef int32_t (*kelvane_module_live_fn)(void);

/* The function table of a built-in module, in slot order. A built-in without
 * a screen leaves the last six slots null. */
typedef struct kelvane_built_in_table {
    kelvane_module_abi_fn abi;
    kelvane_module_spec_fn spec;
    kelvane_module_new_fn new_instance;
    kelvane_module_free_fn free_instance;
    kelvane_module_set_param_fn set_param;
    kelvane_module_reset_fn reset;
    kelvane_module_tick_fn tick;
    kelvane_module_connected_fn connected;
    kelvane_module_midi_fn midi;
    kelvane_module_get_param_fn get_param;
    kelvane_module_get_state_fn get_state;
    kelvane_module_set_state_fn set_state;
    kelvane_module_menu_fn menu;
    kelvane_module_menu_choose_fn menu_choose;
    kelvane_module_panel_fn panel;
    kelvane_module_art_fn art;
    kelvane_module_lights_fn lights;
    kelvane_module_draw_fn draw;
    kelvane_module_pointer_fn pointer;
    kelvane_module_screen_knobs_fn screen_knobs;
} kelvane_built_in_table;

/* Marks a definition for export from a module library. */
#if defined(__GNUC__)
#define KELVANE_MODULE_API __attribute__((visibility("default")))
#else
#define KELVANE_MODULE_API
#endif

/* The symbols of a module library. Required: abi, spec, new, free,
 * set_param, reset and tick; the others may be left out. */
KELVANE_MODULE_API uint32_t kelvane_module_abi(void);
KELVANE_MODULE_API const char* kelvane_module_spec(void);
KELVANE_MODULE_API void* kelvane_module_new(float sample_rate);
KELVANE_MODULE_API void kelvane_module_free(void* instance);
KELVANE_MODULE_API void kelvane_module_set_param(void* instance, uint32_t index, float value);
KELVANE_MODULE_API void kelvane_module_reset(void* instance);
KELVANE_MODULE_API void kelvane_module_tick(void* instance, const float* inputs, float* outputs);
KELVANE_MODULE_API void kelvane_module_connected(void* instance, const uint8_t* flags,
                                                 uint32_t count);
KELVANE_MODULE_API float kelvane_module_get_param(void* instance, uint32_t index);
KELVANE_MODULE_API const char* kelvane_module_get_state(void* instance);
KELVANE_MODULE_API void kelvane_module_set_state(void* instance, const char* text);
KELVANE_MODULE_API const char* kelvane_module_menu(void* instance);
KELVANE_MODULE_API void kelvane_module_menu_choose(void* instance, uint32_t id, float value);
KELVANE_MODULE_API void kelvane_module_midi(void* instance, const uint8_t* bytes, size_t length);
KELVANE_MODULE_API const char* kelvane_module_panel(void* instance);
KELVANE_MODULE_API const uint8_t* kelvane_module_art(uint32_t* length);
KELVANE_MODULE_API const uint8_t* kelvane_module_picture(uint32_t index, uint32_t* length);
KELVANE_MODULE_API uint32_t kelvane_module_lights(void* instance, float* values,
                                                 uint32_t capacity);
KELVANE_MODULE_API const float* kelvane_module_draw(void* instance, uint32_t* word_count);
KELVANE_MODULE_API uint32_t kelvane_module_pointer(void* instance, uint32_t kind, uint32_t first,
                                                   uint32_t second, float a, float b, float c,
                                                   float d);
KELVANE_MODULE_API uint32_t kelvane_module_key(void* instance, uint32_t kind, uint32_t first,
                                               uint32_t second);
KELVANE_MODULE_API uint32_t kelvane_module_screen_knobs(void* instance);
KELVANE_MODULE_API int32_t kelvane_module_live(void);

#ifdef __cplusplus
}
#endif

#endif

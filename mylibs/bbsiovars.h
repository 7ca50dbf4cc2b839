// Global state of the BBS door interface: the session data read from the
// drop file, the terminal output state, the key ring and the saved lines.
// Each group has a reset function so that a test starts from load values.
#pragma once

#include <cstdint>

// ---- session data (filled by initdata)
extern uint16_t user_number;
extern char user_name[26];
extern uint8_t user_misc;
extern int8_t user_rows;
extern int8_t user_level;
extern uint32_t user_cdt;
extern char user_birth[9];
extern char user_sex;
extern char user_phone[13];
extern char user_flags1[27], user_flags2[27], user_flags3[27], user_flags4[27];
extern char user_exempt[27];
extern char user_rest[27];
extern uint32_t user_expire;
extern char user_address[31];
extern char user_location[31];
extern char user_zipcode[11];
extern char user_realname[26];
extern uint32_t user_dce;

extern char sys_name[41], sys_op[41], sys_guru[41];
extern char sys_id[9];
extern uint8_t sys_nodes;
extern uint8_t node_num;
extern uint32_t node_misc;
extern uint16_t timeleft;
extern int32_t starttime;
extern char node_dir[128], ctrl_dir[128], data_dir[128], exec_dir[128];
extern char text_dir[128], temp_dir[128];
extern uint8_t com_port;
extern uint16_t com_irq, com_base;
extern uint32_t com_rate;
extern uint8_t mdm_misc;
extern char mdm_init[64], mdm_spec[64], mdm_term[64], mdm_dial[64];
extern char mdm_offh[64], mdm_answ[64];
extern uint32_t msr;
extern uint16_t mswtyp;
extern uint16_t total_xtrns;
extern char** xtrn;

// ---- run state
extern uint16_t sysop_level;
extern int nodefile;          // host handle of NODE.DAB, -1 when not open
extern uint8_t name_len;
extern uint8_t lastnodemsg;
extern int con_fp;            // descriptor the caller's bytes go to (2)
extern volatile uint8_t aborted;
extern uint16_t sec_warn, sec_timeout;
extern char wordwrap[81];

// ---- terminal output
extern uint8_t curatr;
extern int8_t lncntr;
extern uint8_t tos;
extern char lbuf[513];
extern int16_t lbuflen;
extern uint8_t latr;
extern uint8_t mnehigh, mnelow;

// ---- key input
extern unsigned char keybuf[256];
extern uint16_t keybuftop, keybufbot;
extern char slbuf[4][513];
extern uint8_t slatr[4];
extern int8_t slcnt;

// user_misc bits
enum : uint8_t { UM_ANSI = 0x01, UM_COLOR = 0x02 };
// node_misc bit (any of bits 15..31 counts)
enum : uint32_t { NM_ALWAYS_YIELD = 0x8000 };

void bbsio_reset_session();  // every session value to its load value
void bbsio_reset_output();   // curatr, lncntr, tos, lbuf, latr, mnemonic colours
void bbsio_reset_keys();     // key ring, saved lines, aborted
void bbsio_reset_all();

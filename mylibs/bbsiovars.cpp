// Definitions of the door interface's global state and its reset functions.
#include "mylibs/bbsiovars.h"
#include "mylibs/bbsio.h"

#include <cstring>

uint16_t user_number;
char user_name[26];
uint8_t user_misc;
int8_t user_rows;
int8_t user_level;
uint32_t user_cdt;
char user_birth[9];
char user_sex;
char user_phone[13];
char user_flags1[27], user_flags2[27], user_flags3[27], user_flags4[27];
char user_exempt[27];
char user_rest[27];
uint32_t user_expire;
char user_address[31];
char user_location[31];
char user_zipcode[11];
char user_realname[26];
uint32_t user_dce;

char sys_name[41], sys_op[41], sys_guru[41];
char sys_id[9];
uint8_t sys_nodes;
uint8_t node_num;
uint32_t node_misc;
uint16_t timeleft;
int32_t starttime;
char node_dir[128], ctrl_dir[128], data_dir[128], exec_dir[128];
char text_dir[128], temp_dir[128];
uint8_t com_port;
uint16_t com_irq, com_base;
uint32_t com_rate;
uint8_t mdm_misc;
char mdm_init[64], mdm_spec[64], mdm_term[64], mdm_dial[64];
char mdm_offh[64], mdm_answ[64];
uint32_t msr;
uint16_t mswtyp;
uint16_t total_xtrns;
char** xtrn;

uint16_t sysop_level = 90;
int nodefile = -1;
uint8_t name_len = 25;
uint8_t lastnodemsg;
int con_fp = 2;
volatile uint8_t aborted;
uint16_t sec_warn = 180, sec_timeout = 300;
char wordwrap[81];

uint8_t curatr;
int8_t lncntr;
uint8_t tos;
char lbuf[513];
int16_t lbuflen;
uint8_t latr;
uint8_t mnehigh = 15, mnelow = 2;

unsigned char keybuf[256];
uint16_t keybuftop, keybufbot;
char slbuf[4][513];
uint8_t slatr[4];
int8_t slcnt;

namespace {
template <typename T>
void zero(T& v) { memset(&v, 0, sizeof v); }
}  // namespace

void bbsio_reset_session() {
    messages_visit_reset();
    user_number = 0; zero(user_name); user_misc = 0; user_rows = 0;
    user_level = 0; user_cdt = 0; zero(user_birth); user_sex = 0;
    zero(user_phone); zero(user_flags1); zero(user_flags2); zero(user_flags3);
    zero(user_flags4); zero(user_exempt); zero(user_rest); user_expire = 0;
    zero(user_address); zero(user_location); zero(user_zipcode);
    zero(user_realname); user_dce = 0;
    zero(sys_name); zero(sys_op); zero(sys_guru); zero(sys_id);
    sys_nodes = 0; node_num = 0; node_misc = 0; timeleft = 0; starttime = 0;
    zero(node_dir); zero(ctrl_dir); zero(data_dir); zero(exec_dir);
    zero(text_dir); zero(temp_dir);
    com_port = 0; com_irq = 0; com_base = 0; com_rate = 0; mdm_misc = 0;
    zero(mdm_init); zero(mdm_spec); zero(mdm_term); zero(mdm_dial);
    zero(mdm_offh); zero(mdm_answ);
    msr = 0; mswtyp = 0;
    // The program table lives for the run; a reset only forgets it.
    total_xtrns = 0; xtrn = nullptr;
    sysop_level = 90; nodefile = -1; name_len = 25; lastnodemsg = 0;
    con_fp = 2; sec_warn = 180; sec_timeout = 300; zero(wordwrap);
}

void bbsio_reset_output() {
    curatr = 0; lncntr = 0; tos = 0; zero(lbuf); lbuflen = 0; latr = 0;
    mnehigh = 15; mnelow = 2;
}

void bbsio_reset_keys() {
    zero(keybuf); keybuftop = 0; keybufbot = 0;
    zero(slbuf); zero(slatr); slcnt = 0; aborted = 0;
}

void bbsio_reset_all() {
    bbsio_reset_session();
    bbsio_reset_output();
    bbsio_reset_keys();
    bbsio_reset_terminal();
}

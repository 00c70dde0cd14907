// The fuzz targets do not link the embedded fonts: empty stand-ins.
extern "C" {
#define OV_STUB(n) extern const unsigned char n[1], n##_end[1]; const unsigned char n[1] = {0}, n##_end[1] = {0};
OV_STUB(ov_font_anton)
OV_STUB(ov_font_oswald)
OV_STUB(ov_font_bebas_neue)
OV_STUB(ov_font_be_vietnam_pro_black)
OV_STUB(ov_font_archivo_black)
OV_STUB(ov_font_share_tech_mono)
OV_STUB(ov_font_vt323)
OV_STUB(ov_font_press_start_2p)
}

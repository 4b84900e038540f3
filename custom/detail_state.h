// State that the Custom Properties and Paper Config dialogs share for as long as the driver
// module is loaded: the seven per-paper adjustments of the current paper at the resolution in
// use, its paper defaults record number, and the flag that permits Export. Zero at load; one
// Custom Properties dialog at a time per process, so nothing is locked.
#pragma once

// Positions and values as the items and the advanced-definitions store hold them.
extern int g_detail_back_tension;  // back tension list position       (rolltension)
extern int g_detail_feed_adjust;   // paper feed adjustment, 0.01 %    (feedoffset)
extern int g_detail_density;       // colour density, %                (inkdensity)
extern int g_detail_drying_time;   // drying time per head pass, 0.1 s (delaytime)
extern int g_detail_thickness;     // paper thickness, 0.1 mm          (paperthick)
extern int g_detail_suction;       // paper suction 0..4               (vacuum)
extern int g_detail_platen_gap;    // platen gap list position         (gap)
extern int g_detail_record_index;  // paper defaults record 0-79 of the current paper

// 1 after the Custom Properties dialog was closed with OK and nothing changed a per-paper
// setting since; Export requires it.
extern int g_settings_confirmed;

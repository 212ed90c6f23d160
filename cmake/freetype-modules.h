/* The FreeType modules the web page's player is built with: the drivers of the page's font files
   (TrueType, and CFF for the OpenType ones, with the PostScript helpers CFF needs), the hinters and
   both outline renderers, in FreeType's own order, so that every face opens and draws as in the full
   library. The drivers of bitmap and Type 1 formats, and the SDF and SVG renderers, are left out. */
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Driver_ClassRec, cff_driver_class )
FT_USE_MODULE( FT_Module_Class, psaux_module_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, pshinter_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )

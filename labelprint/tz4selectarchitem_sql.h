#pragma once

// The two catalogue queries of the point-of-sale database. Both stand on one
// selection of sellable items: items of the local shop's head office and
// brand, enabled, not deleted, of item type 1, once per size they are sold in
// (-1 for none), and only where an active local price plan of the shop prices
// that item and size. A plan is active when it is live, enabled, of scope 0
// or 2, valid in the local shop, and within each limit it switches on: week
// of the year, current shift, day range, and a time window of today from its
// begin minute to the last second of its end minute (a window across
// midnight never holds). Neither query takes parameters.

// Every sellable item, once per active plan line and per live barcode of its
// size, in the server's order, with the columns "realItemId", "name",
// "itemCode", "englishName", "otherName", "itemName" (the name after the size
// name in brackets when the item has a size), "itemSizeId" (-1 without size),
// "sizeName", is_default, "barcode" (the size's barcode, else the item's),
// pinyin, "isEnable", "unitName", "isPackage", "bigClassId", "smallClassId",
// price (the plan's price, else the item's standard price) and "salePrice"
// (the size's standard price, else the item's).
inline constexpr char Tz4ArchItemListSql[] = R"SQL(
SELECT item.id AS "realItemId",
       item.name AS "name",
       item.code AS "itemCode",
       item.english_name AS "englishName",
       item.other_name AS "otherName",
       CASE WHEN aSize.name IS NULL OR aSize.id = -1 THEN item.name
            ELSE '(' || aSize.name || ')' || item.name
       END AS "itemName",
       COALESCE(aSize.id, -1) AS "itemSizeId",
       aSize.name AS "sizeName",
       itemSize.is_default,
       COALESCE(item.sizebarcode, item.barcode) AS "barcode",
       item.pinyin,
       item.is_enable AS "isEnable",
       f_get_unit_name(item.unit_id) AS "unitName",
       item.is_package AS "isPackage",
       item.big_class_id AS "bigClassId",
       item.small_class_id AS "smallClassId",
       COALESCE(bpls.price, item.std_price) AS price,
       COALESCE(itemSize.std_price, item.std_price) AS "salePrice"
FROM (
    SELECT itemall.id, itemall.name, itemall.english_name, itemall.other_name,
           itemall.code, itemall.barcode, itemall.pinyin, itemall.unit_id,
           itemall.is_enable, itemall.std_price, itemall.is_package,
           itemall.big_class_id, itemall.small_class_id, itemall.pkg_type,
           itemall.cost_price, itemall.enable_muti_size, itemall.min_add_qty,
           itemall.max_add_qty, COALESCE(itemall.size_id, -1) AS size_id,
           itemall.is_weighed,
           COALESCE(itemall.is_confirm_weigh, FALSE) AS is_confirm_weigh,
           COALESCE(itemall.is_negative_price, FALSE) AS is_negative_price,
           COALESCE(itemall.have_required_method, FALSE) AS have_required_method,
           COALESCE(itemall.enable_half, TRUE) AS enable_half,
           itemall.is_can_discount, itemall.is_single_method, itemall.aid_code,
           itemall.is_pincai, itemall.enable_easy_disk_modify_qty,
           itemall.is_cancel_deposit_item,
           aib.barcode AS sizebarcode
    FROM v_arch_item_all itemall
    LEFT JOIN arch_item_barcode aib
           ON itemall.id = aib.item_id AND itemall.size_id = aib.size_id AND aib.delflg = 0
    WHERE itemall.create_shop_id = (SELECT center_id FROM dbi.v_dbi_shop WHERE is_local = TRUE)
      AND itemall.item_type = 1
      AND itemall.is_enable = TRUE
      AND itemall.delflg = 0
      AND itemall.brand_id = f_get_local_brand_id()
) item
LEFT JOIN (SELECT id, code, name FROM arch_item_class WHERE delflg = 0) smallClass
       ON smallClass.id = item.small_class_id
LEFT JOIN (SELECT * FROM arch_item_size WHERE delflg = 0) itemSize
       ON itemSize.item_id = item.id AND itemSize.size_id = item.size_id
LEFT JOIN arch_size aSize
       ON aSize.id = itemSize.size_id AND aSize.delflg = 0
      AND aSize.create_shop_id = (SELECT center_id FROM dbi.v_dbi_shop WHERE is_local = TRUE)
INNER JOIN (
    SELECT item_id, pl_id, price, other_price1, other_price2, other_price3,
           item_size_id, member_price, point_group_id
    FROM bm_pl_detail
    WHERE pl_id IN (
        SELECT bpl.id
        FROM bm_pri_local bpl
        WHERE bpl.delflg = 0
          AND bpl.is_enable = TRUE
          AND bpl.used_scope IN (0, 2)
          AND bpl.id IN (SELECT pri_local_id FROM bm_pri_local_shop
                         WHERE shop_id = (SELECT id FROM dbi.v_dbi_shop WHERE is_local = TRUE))
          AND (bpl.is_week_limit = FALSE
               OR (bpl.is_week_limit = TRUE
                   AND EXTRACT(week FROM now()) IN (SELECT week FROM bm_pl_week
                                                    WHERE pl_id = bpl.id)))
          AND (bpl.is_shift_limit = FALSE
               OR (bpl.is_shift_limit = TRUE
                   AND f_biz_get_curr_shift(CURRENT_DATE) IN (SELECT shift_id FROM bm_pl_shift
                                                              WHERE pl_id = bpl.id)))
          AND (bpl.is_day_limit = FALSE
               OR (bpl.is_day_limit = TRUE
                   AND bpl.begin_day <= CURRENT_DATE AND bpl.end_day >= CURRENT_DATE))
          AND (bpl.is_time_limit = FALSE
               OR bpl.id IN (
                   SELECT pl_id FROM bm_pri_local_time
                   WHERE delflg = 0
                     AND to_timestamp((SELECT CURRENT_DATE) || ' ' || begin_hour || ':'
                                      || begin_minute, 'yyyy-MM-dd hh24:mi') <= now()
                     AND to_timestamp((SELECT CURRENT_DATE) || ' ' || end_hour || ':'
                                      || end_minute || ':59', 'yyyy-MM-dd hh24:mi:ss') >= now()))
    )
) bpls
        ON bpls.item_id = item.id AND bpls.item_size_id = item.size_id
LEFT JOIN bm_pri_local bpl ON bpls.pl_id = bpl."id";
)SQL";

// Every item class whose id or parent id is the big class of a sellable item
// (deleted classes included), with all columns of arch_item_class, ordered by
// parent id, then id. A big class id without a class row drops out.
inline constexpr char Tz4ArchItemClassListSql[] = R"SQL(
WITH bigclassidlist AS (
    SELECT DISTINCT saleitem."bigClassId", bigclass.name
    FROM (
        SELECT item.id AS "realItemId",
               item.name AS "name",
               item.code AS "itemCode",
               item.english_name AS "englishName",
               item.other_name AS "otherName",
               CASE WHEN aSize.name IS NULL OR aSize.id = -1 THEN item.name
                    ELSE '(' || aSize.name || ')' || item.name
               END AS "itemName",
               COALESCE(aSize.id, -1) AS "itemSizeId",
               aSize.name AS "sizeName",
               itemSize.is_default,
               item.barcode AS "barcode",
               item.pinyin,
               item.is_enable AS "isEnable",
               f_get_unit_name(item.unit_id) AS "unitName",
               item.is_package AS "isPackage",
               item.big_class_id AS "bigClassId",
               item.small_class_id AS "smallClassId",
               COALESCE(bpls.price, item.std_price) AS price,
               COALESCE(itemSize.std_price, item.std_price) AS "salePrice"
        FROM (
            SELECT itemall.id, itemall.name, itemall.english_name, itemall.other_name,
                   itemall.code, itemall.barcode, itemall.pinyin, itemall.unit_id,
                   itemall.is_enable, itemall.std_price, itemall.is_package,
                   itemall.big_class_id, itemall.small_class_id, itemall.pkg_type,
                   itemall.cost_price, itemall.enable_muti_size, itemall.min_add_qty,
                   itemall.max_add_qty, COALESCE(itemall.size_id, -1) AS size_id,
                   itemall.is_weighed,
                   COALESCE(itemall.is_confirm_weigh, FALSE) AS is_confirm_weigh,
                   COALESCE(itemall.is_negative_price, FALSE) AS is_negative_price,
                   COALESCE(itemall.have_required_method, FALSE) AS have_required_method,
                   COALESCE(itemall.enable_half, TRUE) AS enable_half,
                   itemall.is_can_discount, itemall.is_single_method, itemall.aid_code,
                   itemall.is_pincai, itemall.enable_easy_disk_modify_qty,
                   itemall.is_cancel_deposit_item
            FROM v_arch_item_all itemall
            WHERE itemall.create_shop_id = (SELECT center_id FROM dbi.v_dbi_shop
                                            WHERE is_local = TRUE)
              AND itemall.item_type = 1
              AND itemall.is_enable = TRUE
              AND itemall.delflg = 0
              AND itemall.brand_id = f_get_local_brand_id()
        ) item
        LEFT JOIN (SELECT id, code, name FROM arch_item_class WHERE delflg = 0) smallClass
               ON smallClass.id = item.small_class_id
        LEFT JOIN (SELECT * FROM arch_item_size WHERE delflg = 0) itemSize
               ON itemSize.item_id = item.id AND itemSize.size_id = item.size_id
        LEFT JOIN arch_size aSize
               ON aSize.id = itemSize.size_id AND aSize.delflg = 0
              AND aSize.create_shop_id = (SELECT center_id FROM dbi.v_dbi_shop
                                          WHERE is_local = TRUE)
        INNER JOIN (
            SELECT item_id, pl_id, price, other_price1, other_price2, other_price3,
                   item_size_id, member_price, point_group_id
            FROM bm_pl_detail
            WHERE pl_id IN (
                SELECT bpl.id
                FROM bm_pri_local bpl
                WHERE bpl.delflg = 0
                  AND bpl.is_enable = TRUE
                  AND bpl.used_scope IN (0, 2)
                  AND bpl.id IN (SELECT pri_local_id FROM bm_pri_local_shop
                                 WHERE shop_id = (SELECT id FROM dbi.v_dbi_shop
                                                  WHERE is_local = TRUE))
                  AND (bpl.is_week_limit = FALSE
                       OR (bpl.is_week_limit = TRUE
                           AND EXTRACT(week FROM now()) IN (SELECT week FROM bm_pl_week
                                                            WHERE pl_id = bpl.id)))
                  AND (bpl.is_shift_limit = FALSE
                       OR (bpl.is_shift_limit = TRUE
                           AND f_biz_get_curr_shift(CURRENT_DATE) IN (
                               SELECT shift_id FROM bm_pl_shift WHERE pl_id = bpl.id)))
                  AND (bpl.is_day_limit = FALSE
                       OR (bpl.is_day_limit = TRUE
                           AND bpl.begin_day <= CURRENT_DATE AND bpl.end_day >= CURRENT_DATE))
                  AND (bpl.is_time_limit = FALSE
                       OR bpl.id IN (
                           SELECT pl_id FROM bm_pri_local_time
                           WHERE delflg = 0
                             AND to_timestamp((SELECT CURRENT_DATE) || ' ' || begin_hour || ':'
                                              || begin_minute, 'yyyy-MM-dd hh24:mi') <= now()
                             AND to_timestamp((SELECT CURRENT_DATE) || ' ' || end_hour || ':'
                                              || end_minute || ':59',
                                              'yyyy-MM-dd hh24:mi:ss') >= now()))
            )
        ) bpls
                ON bpls.item_id = item.id AND bpls.item_size_id = item.size_id
        LEFT JOIN bm_pri_local bpl ON bpls.pl_id = bpl."id"
    ) saleitem
    INNER JOIN arch_item_class bigclass ON bigclass.id = saleitem."bigClassId"
)
SELECT *
FROM arch_item_class
WHERE id IN (SELECT "bigClassId" FROM bigclassidlist)
   OR pid IN (SELECT "bigClassId" FROM bigclassidlist)
ORDER BY pid, id
)SQL";

-- Checks of the round that applies the scripts again over the rows the other checks left,
-- after helpers.sql: script 10 brings the codes planted by old-invites.sql to their
-- stored form and takes its rules back.
select t.check('a code in capitals from before script 10 is lowered', 'postgres',
  $q$select 1 from campaigns where name = 'Ancienne' and invite = 'q2w3er'$q$, 'n=1');
select t.check('a code of another form from before script 10 is replaced', 'postgres',
  $q$select 1 from campaigns where invite !~ '^[abcdefghjkmnpqrstuvwxyz23456789]{6}$'$q$, 'n=0');
select t.check('codes stay unique', 'postgres',
  'select lower(invite) from campaigns group by lower(invite) having count(*) > 1', 'n=0');
select t.check('the code form is checked again', 'postgres',
  $q$update campaigns set invite = 'Q2W3ER!' where name = 'Ancienne'$q$, 'err:23514');
select t.check('a taken code is refused again', 'postgres',
  $q$update campaigns set invite = (select upper(invite) from campaigns where name <> 'Ancienne' limit 1) where name = 'Ancienne'$q$, 'err:42501');
